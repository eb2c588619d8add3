// Drives velmora-lsp as an editor does, through the LSP client library of
// the VS Code ecosystem: a session from initialize to exit over a program
// with Polish letters and a character beyond the first Unicode plane,
// then broken messages written raw. Usage: node client_test.js VELMORA_LSP
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const rpc = require('vscode-languageserver-protocol/node');
const {
  InitializeRequest, InitializedNotification, DidOpenTextDocumentNotification, DidChangeTextDocumentNotification,
  PublishDiagnosticsNotification, HoverRequest, DefinitionRequest, ReferencesRequest, RenameRequest,
  PrepareRenameRequest, DocumentSymbolRequest, CompletionRequest, ShutdownRequest, ExitNotification,
} = rpc;

const server = process.argv[2];
if (!server) throw new Error('usage: node client_test.js VELMORA_LSP');

setTimeout(() => { console.error('timed out'); process.exit(2); }, 120000).unref();

function start() {
  const child = spawn(server, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, exited };
}

// The program: every line's columns are counted below in UTF-16 units.
const program = [
  '; pętla główna: żółw',          // 0
  'START:  MOV A,#LICZ',           // 1: LICZ at 15
  "        MOV R1,#'😀'+LICZ ; ąę", // 2: the emoji is 2 units, 1 byte: LICZ at 21 (byte 20)
  'LICZ    EQU 10 ; ile razy',     // 3
  '        MOV A,#NIEMA',          // 4: unknown symbol
  '        LCALL WRITE_TEXT',      // 5
  '        SJMP START',            // 6: START at 13
  'INNA:   NOP',                   // 7
].join('\r\n');

const uri = 'file:///tmp/velmora-lsp-test/program.asm';

async function session() {
  const { child, exited } = start();
  const connection = rpc.createProtocolConnection(new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  const diagnostics = new Map();
  const waiting = [];
  connection.onNotification(PublishDiagnosticsNotification.type, (params) => {
    diagnostics.set(params.uri, params.diagnostics);
    for (const w of waiting.splice(0)) w(params);
  });
  const nextDiagnostics = () => new Promise((resolve) => waiting.push(resolve));
  connection.listen();

  const init = await connection.sendRequest(InitializeRequest.type, { processId: process.pid, rootUri: null, capabilities: {} });
  assert.equal(init.capabilities.positionEncoding, 'utf-16');
  for (const p of ['hoverProvider', 'definitionProvider', 'referencesProvider', 'documentSymbolProvider', 'renameProvider', 'completionProvider'])
    assert.ok(init.capabilities[p], p);
  connection.sendNotification(InitializedNotification.type, {});

  // Open: the check's records, as DSM51ASS numbers and words them.
  let published = nextDiagnostics();
  connection.sendNotification(DidOpenTextDocumentNotification.type, { textDocument: { uri, languageId: 'asm', version: 1, text: program } });
  let d = (await published).diagnostics;
  assert.equal(d.length, 1, JSON.stringify(d));
  assert.equal(d[0].code, 26);
  assert.equal(d[0].severity, 1);
  assert.match(d[0].message, /^BŁĄD 26: /);
  assert.deepEqual(d[0].range, { start: { line: 4, character: 8 }, end: { line: 4, character: 20 } });

  const at = (line, character) => ({ textDocument: { uri }, position: { line, character } });

  // Hover: a user symbol with its comment (Polish letters intact), an
  // instruction's forms, a routine of the board; nothing over a comment.
  let hover = await connection.sendRequest(HoverRequest.type, at(2, 22));
  assert.match(hover.contents.value, /LICZ.*stała \(EQU\), 0AH \(10\)/s);
  assert.match(hover.contents.value, /ile razy/);
  assert.deepEqual(hover.range, { start: { line: 2, character: 21 }, end: { line: 2, character: 25 } });
  hover = await connection.sendRequest(HoverRequest.type, at(1, 0));
  assert.match(hover.contents.value, /pętla główna: żółw/);
  hover = await connection.sendRequest(HoverRequest.type, at(1, 9));
  assert.match(hover.contents.value, /MOV/);
  assert.match(hover.contents.value, /\| MOV A, #dana \| 2 \| 1 \| 74H \|/);
  hover = await connection.sendRequest(HoverRequest.type, at(5, 16));
  assert.match(hover.contents.value, /WRITE_TEXT.*8100H/s);
  assert.equal(await connection.sendRequest(HoverRequest.type, at(3, 20)), null);

  // Definition, from a use past the emoji and from a backward jump.
  let def = await connection.sendRequest(DefinitionRequest.type, at(2, 23));
  assert.deepEqual(def.range, { start: { line: 3, character: 0 }, end: { line: 3, character: 4 } });
  def = await connection.sendRequest(DefinitionRequest.type, at(6, 14));
  assert.deepEqual(def.range, { start: { line: 1, character: 0 }, end: { line: 1, character: 5 } });
  assert.equal(await connection.sendRequest(DefinitionRequest.type, at(1, 9)), null);

  // References, with and without the definition.
  let refs = await connection.sendRequest(ReferencesRequest.type, { ...at(1, 16), context: { includeDeclaration: true } });
  assert.deepEqual(refs.map((r) => [r.range.start.line, r.range.start.character, r.range.end.character]),
    [[1, 15, 19], [2, 21, 25], [3, 0, 4]]);
  refs = await connection.sendRequest(ReferencesRequest.type, { ...at(1, 16), context: { includeDeclaration: false } });
  assert.equal(refs.length, 2);

  // Document symbols and completion.
  const symbols = await connection.sendRequest(DocumentSymbolRequest.type, { textDocument: { uri } });
  assert.deepEqual(symbols.map((s) => s.name).sort(), ['INNA', 'LICZ', 'START']);
  const completion = await connection.sendRequest(CompletionRequest.type, at(4, 10));
  const labels = new Set(completion.items.map((i) => i.label));
  for (const name of ['MOV', 'DJNZ', 'EQU', 'ACC', 'CY', 'WRITE_TEXT', 'CSDS', 'R7', 'START', 'LICZ']) assert.ok(labels.has(name), name);

  // Rename: every occurrence, in UTF-16 columns; refusals are LSP errors
  // with a Polish message.
  const prepared = await connection.sendRequest(PrepareRenameRequest.type, at(2, 21));
  assert.deepEqual(prepared.range, { start: { line: 2, character: 21 }, end: { line: 2, character: 25 } });
  const edit = await connection.sendRequest(RenameRequest.type, { ...at(2, 21), newName: 'ILE' });
  assert.deepEqual(edit.changes[uri].map((e) => [e.range.start.line, e.range.start.character, e.newText]),
    [[1, 15, 'ILE'], [2, 21, 'ILE'], [3, 0, 'ILE']]);
  // A name typed in small letters is written as DSM51ASS reads names, in
  // capitals, so that every place still names the same symbol.
  const small = await connection.sendRequest(RenameRequest.type, { ...at(2, 21), newName: 'Ile_2' });
  assert.deepEqual(small.changes[uri].map((e) => e.newText), ['ILE_2', 'ILE_2', 'ILE_2']);
  const refused = [
    ['MOV', /rozkazu/], ['ACC', /wbudowana/], ['R0', /wbudowana/], ['EQU', /wbudowana/], ['WRITE_TEXT', /wbudowana/],
    ['INNA', /zajęta \(wiersz 8\)/], ['start', /zajęta/], ['1ABC', /nie jest poprawną nazwą/], ['A+B', /nie jest poprawną nazwą/],
    ['', /nie jest poprawną nazwą/],
  ];
  for (const [newName, message] of refused) {
    await assert.rejects(connection.sendRequest(RenameRequest.type, { ...at(2, 21), newName }),
      (e) => e.code === -32803 && message.test(e.message), newName);
  }
  await assert.rejects(connection.sendRequest(PrepareRenameRequest.type, at(1, 9)), (e) => e.code === -32803);

  // An incremental change that defines the missing name: no records left.
  published = nextDiagnostics();
  connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 },
    contentChanges: [{ range: { start: { line: 7, character: 11 }, end: { line: 7, character: 11 } }, text: '\r\nNIEMA   EQU 1' }],
  });
  d = (await published).diagnostics;
  assert.equal(d.length, 0, JSON.stringify(d));
  def = await connection.sendRequest(DefinitionRequest.type, at(4, 17));
  assert.deepEqual(def.range, { start: { line: 8, character: 0 }, end: { line: 8, character: 5 } });
  // An edit inside a line with the emoji, by UTF-16 columns: LICZ becomes LICZX.
  published = nextDiagnostics();
  connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 3 },
    contentChanges: [{ range: { start: { line: 2, character: 25 }, end: { line: 2, character: 25 } }, text: 'X' }],
  });
  d = (await published).diagnostics;
  assert.equal(d.length, 1);
  assert.equal(d[0].code, 26);
  assert.equal(d[0].range.start.line, 2);

  // Positions past the text are nothing there; a position that is no
  // integer is an error.
  assert.equal(await connection.sendRequest(HoverRequest.type, at(1e12, 3)), null);
  assert.equal(await connection.sendRequest(DefinitionRequest.type, at(2, 1e12)), null);
  await assert.rejects(connection.sendRequest(HoverRequest.type, at(1, 2.5)), (e) => e.code === -32602);

  // A document the server was never given.
  await assert.rejects(connection.sendRequest(HoverRequest.type, { textDocument: { uri: 'file:///nie/ma.asm' }, position: { line: 0, character: 0 } }),
    (e) => e.code === -32602);

  // A huge document: 200,000 lines, one of them broken.
  const lines = [];
  for (let i = 0; i < 200000; ++i) lines.push(`L${i}:    MOV A,#${i % 256}`);
  lines[150000] = '        MOV A,#BRAK';
  const bigUri = 'file:///tmp/velmora-lsp-test/big.asm';
  published = nextDiagnostics();
  connection.sendNotification(DidOpenTextDocumentNotification.type, { textDocument: { uri: bigUri, languageId: 'asm', version: 1, text: lines.join('\n') } });
  d = (await published).diagnostics;
  assert.equal(d.length, 1);
  assert.equal(d[0].range.start.line, 150000);
  hover = await connection.sendRequest(HoverRequest.type, { textDocument: { uri: bigUri }, position: { line: 199999, character: 2 } });
  assert.match(hover.contents.value, /L199999/);

  assert.equal(await connection.sendRequest(ShutdownRequest.type), null);
  connection.sendNotification(ExitNotification.type);
  const end = await exited;
  assert.equal(end.code, 0);
  connection.dispose();
}

// Messages written raw: a body that is no JSON, a header without a length,
// a JSON array, a request without a method; each answered with an error
// (or passed over), and the server still answers after them.
async function broken() {
  const { child, exited } = start();
  const reader = new rpc.StreamMessageReader(child.stdout);
  const received = [];
  let wake = null;
  reader.listen((message) => { received.push(message); if (wake) wake(); });
  const waitFor = async (test) => {
    for (;;) {
      const found = received.find(test);
      if (found) return found;
      await new Promise((resolve) => { wake = resolve; });
    }
  };
  const frame = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
  child.stdin.write(frame('{"jsonrpc":"2.0","id":1,"method":'));
  let answer = await waitFor((m) => m.error && m.error.code === -32700);
  assert.equal(answer.id, null);
  child.stdin.write('X-Nothing: 1\r\n\r\n');
  child.stdin.write(frame('[1,2,3]'));
  child.stdin.write(frame('{"jsonrpc":"2.0","id":7}'));
  answer = await waitFor((m) => m.id === 7);
  assert.equal(answer.error.code, -32600);
  child.stdin.write(frame('{"jsonrpc":"2.0","id":8,"method":"textDocument/hover","params":{}}'));
  answer = await waitFor((m) => m.id === 8);
  assert.equal(answer.error.code, -32002);  // not initialized
  child.stdin.write(frame('{"jsonrpc":"2.0","id":9,"method":"initialize","params":{}}'));
  answer = await waitFor((m) => m.id === 9);
  assert.ok(answer.result.capabilities.hoverProvider);
  child.stdin.write(frame('{"jsonrpc":"2.0","id":10,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///x.asm"}}}'));
  answer = await waitFor((m) => m.id === 10);
  assert.equal(answer.error.code, -32602);
  child.stdin.write(frame('{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":5}}'));
  child.stdin.write(frame('{"jsonrpc":"2.0","id":11,"method":"velmora/unknown"}'));
  answer = await waitFor((m) => m.id === 11);
  assert.equal(answer.error.code, -32601);
  child.stdin.end();
  // Input ended without exit: the server stops, as a failure, not a crash.
  const end = await exited;
  assert.equal(end.signal, null);
  assert.equal(end.code, 1);
  reader.dispose();
}

(async () => {
  await session();
  await broken();
  console.log('velmora-lsp: every check passed');
})().catch((e) => { console.error(e); process.exit(1); });

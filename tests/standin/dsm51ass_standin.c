/*
 * A stand-in for DSM51ASS.EXE in tests, of the same kind: a 32-bit Windows
 * GUI program that prints nothing, takes the source's name as its one
 * argument, writes X.lst and X.hex beside the source and shows a small
 * window of its own until it is closed.
 *
 * It does not assemble. Each source line is listed as the real program
 * lists it (its number right-aligned in 6 columns, two blanks, a 16-column
 * field for the address and code, the line as it was, CR LF; a line longer
 * than 160 characters in pieces of 160, each numbered), listing ends
 * after END as the real one does, and a line that calls a macro (NAME MACRO
 * ... ENDM or MACEND) is followed by the macro's lines marked with '>' and
 * numbered within it. Words in a line's comment (after its first ';')
 * plant what the real program would say about it (in a macro's body: where
 * it is expanded, under the '>' line):
 *     !N      error N after the line ("***** BŁĄD N : TEXT *****")
 *     ?N      warning N ("***** OSTRZEŻENIE N : TEXT *****")
 *     =HEX    the line's code bytes, e.g. =7401; the address starts at 0
 *             and grows with them, and they are what X.hex holds
 * e.g. "\tMOVX\tB,@R7\t;!10". Codes outside the real program's tables are
 * not planted. X.hex is empty when an error was planted, else Intel HEX
 * ending in ":00000001FF". Every other word is comment.
 *
 * Environment, for tests:
 *     DSM51_STANDIN_EXIT_MS   the window closes itself this long after the
 *                             files are written; 0: no window, the program
 *                             ends at once. Unset: it stays until closed.
 *     DSM51_STANDIN_LINE_MS   a pause after each listing line written, to
 *                             let a test see the listing grow.
 */
#include <windows.h>
#include <shellapi.h>

#include <stdlib.h>
#include <string.h>

/* The real program's messages, Windows-1250, by code. */
static const char* const kErrors[] = {
    0,
    "B\xA3\xA5" "D SK\xA3" "ADNI",
    "NIEZNANY MNEMONIK",
    "BRAK ETYKIETY",
    "DLA TEJ INSTRUKCJI ETYKIETA JEST NIEDOZWOLONA",
    "NIE ZAMKNI\xCA" "TY CUDZYS\xA3\xD3W",
    "BRAK OPERANDU",
    "PUSTY OPERAND",
    "ZB\xCA" "DNE ZNAKI ZA OPERANDEM",
    "Z\xA3" "A LICZBA OPERAND\xD3W",
    "Z\xA3Y OPERAND 1",
    "Z\xA3Y OPERAND 2",
    "Z\xA3Y OPERAND 3",
    "LICZBA ZBYT DU\xAF" "A",
    "Z\xA3Y TYP WYRA\xAF" "ENIA",
    "Z\xA3Y TYP WYRA\xAF" "ENIA DIRECT",
    "Z\xA3Y TYP WYRA\xAF" "ENIA DLA BITU",
    "Z\xA3Y TYP WYRA\xAF" "ENIA DLA ADRESU",
    "OPERAND DIRECT POZA ZAKRESEM 0..256",
    "ZA D\xA3UGI SKOK WZGL\xCA" "DY",
    "ADRES POZA OBSZAREM PAMI\xCA" "CI PROGRAMU (64K)",
    "ADRES DOCELOWY W INNYM 2K BLOKU NI\xAF NAST\xCA" "PNA INSTRUKCJA",
    "Z\xA3" "A SK\xA3" "ADNIA WYRA\xAF" "ENIA",
    "SPODZIEWANY ')'",
    "Z\xA3Y FORMAT LICZBY",
    "PR\xD3" "BA DZIELENIA PRZEZ 0",
    "NIEZNANY SYMBOL",
    "NIEDOZWOLONA SELEKCJA BITU",
    "REJESTR NIE JEST ADRESOWALNY BITOWO",
    "WIELOKROTNA DEFINICJA SYMBOLU",
    "SPODZIEWANA ETYKIETA BEZ ':'",
    "SPODZIEWANA ETYKIETA Z ':'",
    "ZBYT WIELE WARUNK\xD3W IF",
    "NIE ZAKO\xD1" "CZONE IF",
    "NIEOCZEKIWANE ELSE",
    "NIEOCZEKIWANE ENDIF",
    "ZAG\xA3\xCA" "BIANIE MAKR NIE DOZWOLONE",
    "MAKRO ROZWIJANE W NIESKO\xD1" "CZONO\x8C\xC6",
    "NIE ZAKO\xD1" "CZONA DEFINICJA MAKRA",
    "ZMNIEJSZENIE ADRESU",
    "Z\xA3Y ZNAK W ETYKIECIE",
};
static const char* const kWarnings[] = {
    0,
    "NIE ISTNIEJ\xA5" "CY ADRES WEWN\xCA" "TRZNEGO RAMU",
    "ZMIANA TYPU SYMBOLU",
};
#define COUNT(a) ((int)(sizeof(a) / sizeof((a)[0])))

/* A growing byte string. */
typedef struct {
  char* data;
  size_t size, capacity;
} Bytes;

static void Add(Bytes* b, const char* data, size_t size) {
  if (b->size + size + 1 > b->capacity) {
    size_t capacity = b->capacity ? b->capacity : 256;
    while (capacity < b->size + size + 1) capacity *= 2;
    char* grown = (char*)realloc(b->data, capacity);
    if (!grown) ExitProcess(3);
    b->data = grown;
    b->capacity = capacity;
  }
  memcpy(b->data + b->size, data, size);
  b->size += size;
  b->data[b->size] = 0;
}
static void AddText(Bytes* b, const char* text) { Add(b, text, strlen(text)); }

/* A part of the source, as a view. */
typedef struct {
  const char* data;
  size_t size;
} Line;

/* The window's text, UTF-16; the messages are turned from Windows-1250 so
 * that they read right in any locale. */
static wchar_t* g_text;
static size_t g_textSize, g_textCapacity;

static void Say(const wchar_t* text) {
  size_t n = wcslen(text);
  if (g_textSize + n + 3 > g_textCapacity) {
    size_t capacity = g_textCapacity ? g_textCapacity : 1024;
    while (capacity < g_textSize + n + 3) capacity *= 2;
    wchar_t* grown = (wchar_t*)realloc(g_text, capacity * sizeof(wchar_t));
    if (!grown) ExitProcess(3);
    g_text = grown;
    g_textCapacity = capacity;
  }
  memcpy(g_text + g_textSize, text, n * sizeof(wchar_t));
  g_textSize += n;
  g_text[g_textSize++] = L'\r';
  g_text[g_textSize++] = L'\n';
  g_text[g_textSize] = 0;
}

static void SayCp1250(const char* bytes, size_t size) {
  int n = MultiByteToWideChar(1250, 0, bytes, (int)size, 0, 0);
  wchar_t* wide = (wchar_t*)calloc((size_t)n + 1, sizeof(wchar_t));
  if (!wide) ExitProcess(3);
  MultiByteToWideChar(1250, 0, bytes, (int)size, wide, n);
  Say(wide);
  free(wide);
}

static void SayNumber(const wchar_t* label, int n) {
  wchar_t line[128];
  wsprintfW(line, L"%s%d", label, n);
  Say(line);
}

static DWORD EnvironmentMs(const wchar_t* name, DWORD absent) {
  wchar_t value[32];
  DWORD n = GetEnvironmentVariableW(name, value, 32);
  if (n == 0 || n >= 32) return absent;
  return (DWORD)wcstoul(value, 0, 10);
}

/* name with its extension (after the last '.' of the last component)
 * replaced by ext, or ext added. */
static wchar_t* WithExtension(const wchar_t* name, const wchar_t* ext) {
  size_t n = wcslen(name);
  size_t cut = n;
  for (size_t i = n; i > 0; --i) {
    wchar_t c = name[i - 1];
    if (c == L'\\' || c == L'/' || c == L':') break;
    if (c == L'.') {
      cut = i - 1;
      break;
    }
  }
  wchar_t* out = (wchar_t*)calloc(cut + wcslen(ext) + 1, sizeof(wchar_t));
  if (!out) ExitProcess(3);
  memcpy(out, name, cut * sizeof(wchar_t));
  wcscat(out, ext);
  return out;
}

static const wchar_t* Extension(const wchar_t* name) {
  for (size_t i = wcslen(name); i > 0; --i) {
    wchar_t c = name[i - 1];
    if (c == L'\\' || c == L'/' || c == L':') break;
    if (c == L'.') return name + i;
  }
  return L"";
}

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

static int IsBlank(char c) { return c == ' ' || c == '\t'; }

/* The label column's word (empty when the line starts with a blank) and
 * the instruction's word after it. */
static void Words(const char* line, size_t size, Line* label, Line* word) {
  size_t i = 0;
  if (size > 0 && line[0] == ';') size = 0;  /* a comment line */
  while (i < size && !IsBlank(line[i])) ++i;
  label->data = line;
  label->size = i;
  while (i < size && IsBlank(line[i])) ++i;
  size_t end = i;
  while (end < size && !IsBlank(line[end]) && line[end] != ';') ++end;
  word->data = line + i;
  word->size = end - i;
}

/* Whether a word is the given one (the dialect is in capitals). */
static int Is(Line word, const char* text) { return word.size == strlen(text) && memcmp(word.data, text, word.size) == 0; }

typedef struct {
  int errors[16], warnings[16];
  int errorCount, warningCount;
  unsigned char code[256];
  int codeSize;
} Markers;

static void ReadMarkers(const char* line, size_t size, Markers* m) {
  const char* end = line + size;
  const char* p = memchr(line, ';', size);
  memset(m, 0, sizeof *m);
  if (!p) return;
  ++p;
  while (p < end) {
    while (p < end && IsBlank(*p)) ++p;
    const char* word = p;
    while (p < end && !IsBlank(*p)) ++p;
    size_t n = (size_t)(p - word);
    if (n < 2) continue;
    if (word[0] == '!' || word[0] == '?') {
      int value = 0;
      size_t i;
      for (i = 1; i < n && i < 4 && word[i] >= '0' && word[i] <= '9'; ++i) value = value * 10 + (word[i] - '0');
      if (i != n) continue;
      if (word[0] == '!' && value >= 1 && value < COUNT(kErrors) && m->errorCount < 16)
        m->errors[m->errorCount++] = value;
      if (word[0] == '?' && value >= 1 && value < COUNT(kWarnings) && m->warningCount < 16)
        m->warnings[m->warningCount++] = value;
    } else if (word[0] == '=' && n % 2 == 1) {
      for (size_t i = 1; i + 1 < n && m->codeSize < 256; i += 2) {
        int high = HexValue(word[i]), low = HexValue(word[i + 1]);
        if (high < 0 || low < 0) break;
        m->code[m->codeSize++] = (unsigned char)(high * 16 + low);
      }
    }
  }
}

static HANDLE g_listing = INVALID_HANDLE_VALUE;
static DWORD g_lineMs;

static int WriteAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(file, data, (DWORD)size, &written, 0) || written == 0) return 0;
    data += written;
    size -= written;
  }
  return 1;
}

static int WriteListingLine(const Bytes* line) {
  if (!WriteAll(g_listing, line->data, line->size)) return 0;
  if (g_lineMs) Sleep(g_lineMs);
  return 1;
}

static void AddHexByte(Bytes* b, unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  char pair[2] = {digits[(value >> 4) & 15], digits[value & 15]};
  Add(b, pair, 2);
}

static void AddHexRecord(Bytes* hex, unsigned address, const unsigned char* data, unsigned n) {
  unsigned sum = n + (address >> 8) + (address & 0xFF);
  AddText(hex, ":");
  AddHexByte(hex, n);
  AddHexByte(hex, address >> 8);
  AddHexByte(hex, address & 0xFF);
  AddHexByte(hex, 0);
  for (unsigned i = 0; i < n; ++i) {
    AddHexByte(hex, data[i]);
    sum += data[i];
  }
  AddHexByte(hex, (0x100 - (sum & 0xFF)) & 0xFF);
  AddText(hex, "\r\n");
}

static int WriteFileWhole(const wchar_t* name, const char* data, size_t size) {
  HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (file == INVALID_HANDLE_VALUE) return 0;
  int ok = WriteAll(file, data, size);
  return CloseHandle(file) && ok;
}

static void SayCannot(const wchar_t* what, const wchar_t* name) {
  size_t n = wcslen(what) + wcslen(name) + 1;
  wchar_t* line = (wchar_t*)calloc(n, sizeof(wchar_t));
  if (!line) ExitProcess(3);
  wcscpy(line, what);
  wcscat(line, name);
  Say(line);
  free(line);
}

/* What listing has gathered so far. */
typedef struct {
  Bytes code, hex;  /* code bytes not yet in a HEX record; the records */
  unsigned address, start;
  int errors, warnings, written;
} Listing;

/* Lists one line under its number field (6 columns: "%6d" for a source
 * line, ">%5d" inside a macro's expansion) with what its markers plant,
 * when plant is set. */
static void ListLine(Listing* l, const char* number, const char* line, size_t size, int plant) {
  Markers m;
  ReadMarkers(line, plant ? size : 0, &m);
  Bytes out = {0};
  char field[64];
  AddText(&out, number);
  AddText(&out, "  ");
  if (m.codeSize > 0) {
    wsprintfA(field, "%04X: ", l->address & 0xFFFF);
    AddText(&out, field);
    /* Up to three bytes "XX XX XX", the field filled up with blanks. */
    const int shown = m.codeSize < 3 ? m.codeSize : 3;
    for (int i = 0; i < shown; ++i) {
      wsprintfA(field, i ? " %02X" : "%02X", m.code[i]);
      AddText(&out, field);
    }
    for (int i = 3 * shown - 1; i < 10; ++i) AddText(&out, " ");
  } else {
    AddText(&out, "                ");
  }
  Add(&out, line, size);
  AddText(&out, "\r\n");
  const size_t numbered = out.size;
  for (int i = 3; i < m.codeSize; i += 3) {
    wsprintfA(field, "        %04X: ", (l->address + (unsigned)i) & 0xFFFF);
    AddText(&out, field);
    for (int j = i; j < m.codeSize && j < i + 3; ++j) {
      wsprintfA(field, "%02X ", m.code[j]);
      AddText(&out, field);
    }
    AddText(&out, "\r\n");
  }
  const size_t listed = out.size;
  for (int i = 0; i < m.errorCount; ++i) {
    wsprintfA(field, "***** B\xA3\xA5" "D %d : ", m.errors[i]);
    AddText(&out, field);
    AddText(&out, kErrors[m.errors[i]]);
    AddText(&out, " *****\r\n");
  }
  for (int i = 0; i < m.warningCount; ++i) {
    wsprintfA(field, "***** OSTRZE\xAF" "ENIE %d : ", m.warnings[i]);
    AddText(&out, field);
    AddText(&out, kWarnings[m.warnings[i]]);
    AddText(&out, " *****\r\n");
  }
  if (l->written) l->written = WriteListingLine(&out);
  /* The window shows each faulty line (without its further code bytes)
   * and its messages. */
  if (m.errorCount + m.warningCount > 0) {
    SayCp1250(out.data, numbered - 2);
    size_t at = listed;
    while (at < out.size) {
      const char* eol = strstr(out.data + at, "\r\n");
      SayCp1250(out.data + at, (size_t)(eol - (out.data + at)));
      at = (size_t)(eol - out.data) + 2;
    }
  }
  free(out.data);
  l->errors += m.errorCount;
  l->warnings += m.warningCount;

  /* Code bytes for the HEX, in records of up to 16 contiguous bytes. */
  for (int i = 0; i < m.codeSize; ++i) {
    Add(&l->code, (const char*)&m.code[i], 1);
    ++l->address;
    if (l->code.size == 16) {
      AddHexRecord(&l->hex, l->start, (const unsigned char*)l->code.data, (unsigned)l->code.size);
      l->code.size = 0;
      l->start = l->address;
    }
  }
}

/* A macro: its name and the lines of its body (the closing ENDM or MACEND
 * among them, as the real listing shows it). */
typedef struct {
  Line name;
  size_t first, end;
} Macro;

/* Lists the source, writes both files and fills the window's text. */
static void Assemble(const wchar_t* source) {
  const wchar_t* ext = Extension(source);
  if (lstrcmpiW(ext, L"hex") == 0 || lstrcmpiW(ext, L"lst") == 0) {
    Say(L"Błąd: Niedozwolone rozszerzenie w nazwie pliku źródłowego.");
    return;
  }
  HANDLE in = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, 0);
  if (in == INVALID_HANDLE_VALUE) {
    SayCannot(L"Błąd: Nie można otworzyć pliku: ", source);
    return;
  }
  Bytes text = {0};
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(in, buffer, sizeof buffer, &got, 0) && got > 0) Add(&text, buffer, got);
  CloseHandle(in);

  wchar_t* listingName = WithExtension(source, L".lst");
  wchar_t* hexName = WithExtension(source, L".hex");
  SayCannot(L"Plik źródłowy: ", source);
  SayCannot(L"Plik wynikowy: ", hexName);
  SayCannot(L"Plik listingu: ", listingName);
  g_listing = CreateFileW(listingName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (g_listing == INVALID_HANDLE_VALUE) {
    SayCannot(L"Błąd: Nie można utworzyć pliku: ", listingName);
    return;
  }

  /* The source cut into lines (CR LF or LF). */
  Line* lines = 0;
  size_t lineCount = 0, lineCapacity = 0;
  for (size_t pos = 0; pos < text.size;) {
    const char* line = text.data + pos;
    const char* lf = memchr(line, '\n', text.size - pos);
    size_t size = lf ? (size_t)(lf - line) : text.size - pos;
    pos += size + (lf ? 1 : 0);
    if (size > 0 && line[size - 1] == '\r') --size;
    /* Read in pieces of 160 characters, as the real program reads: each
     * further piece is listed, and numbered, as a line of its own. */
    do {
      const size_t piece = size > 160 ? 160 : size;
      if (lineCount == lineCapacity) {
        lineCapacity = lineCapacity ? 2 * lineCapacity : 256;
        Line* grown = (Line*)realloc(lines, lineCapacity * sizeof(Line));
        if (!grown) ExitProcess(3);
        lines = grown;
      }
      lines[lineCount].data = line;
      lines[lineCount++].size = piece;
      line += piece;
      size -= piece;
    } while (size > 0);
  }

  Listing l = {0};
  l.written = 1;
  Macro macros[64];
  int macroCount = 0;
  Macro* defining = 0;
  size_t listedLines = 0;
  char number[16];
  for (size_t n = 0; n < lineCount && l.written; ++n) {
    const Line line = lines[n];
    Line label, word;
    Words(line.data, line.size, &label, &word);
    wsprintfA(number, "%6d", (int)(n + 1));
    /* A definition is listed where it stands but planted only where it is used. */
    const int opens = !defining && Is(word, "MACRO") && label.size > 0;
    ListLine(&l, number, line.data, line.size, !defining && !opens);
    ++listedLines;
    if (defining) {
      if (Is(word, "ENDM") || Is(word, "MACEND")) {
        defining->end = n + 1;
        defining = 0;
      }
      continue;
    }
    if (opens && macroCount < 64) {
      defining = &macros[macroCount++];
      defining->name = label;
      defining->first = n + 1;
      defining->end = n + 1;
      continue;
    }
    for (int i = 0; i < macroCount; ++i) {
      if (word.size != macros[i].name.size || memcmp(word.data, macros[i].name.data, word.size) != 0) continue;
      for (size_t b = macros[i].first; b < macros[i].end && l.written; ++b) {
        wsprintfA(number, ">%5d", (int)(b - macros[i].first + 1));
        ListLine(&l, number, lines[b].data, lines[b].size, 1);
      }
      break;
    }
    if (Is(word, "END")) break;
  }
  free(lines);
  if (l.code.size > 0) AddHexRecord(&l.hex, l.start, (const unsigned char*)l.code.data, (unsigned)l.code.size);
  AddText(&l.hex, ":00000001FF\r\n");
  if (!CloseHandle(g_listing) || !l.written) SayCannot(L"Błąd: Nie można zapisać pliku: ", listingName);
  if (!WriteFileWhole(hexName, l.hex.data, l.errors ? 0 : l.hex.size))
    SayCannot(L"Błąd: Nie można zapisać pliku: ", hexName);
  SayNumber(L"Liczba asemblowanych linii: ", (int)listedLines);
  SayNumber(L"Liczba błędów: ", l.errors);
  SayNumber(L"Liczba ostrzeżeń: ", l.warnings);
  free(text.data);
  free(l.code.data);
  free(l.hex.data);
  free(listingName);
  free(hexName);
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static HWND edit;
  switch (message) {
    case WM_CREATE:
      edit = CreateWindowExW(0, L"EDIT", g_text,
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                 ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                             0, 0, 0, 0, window, 0, ((LPCREATESTRUCTW)lParam)->hInstance, 0);
      SendMessageW(edit, WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), TRUE);
      return 0;
    case WM_SIZE:
      MoveWindow(edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)previous;
  (void)commandLine;
  g_lineMs = EnvironmentMs(L"DSM51_STANDIN_LINE_MS", 0);
  const DWORD exitMs = EnvironmentMs(L"DSM51_STANDIN_EXIT_MS", INFINITE);

  Say(L"DSM-51 v3");
  Say(L"( Dydaktyczny System Mikroprocesorowy )");
  Say(L"Dsm51Ass (Asembler 8051) - zastępca do testów");
  Say(L"");
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv && argc >= 2) {
    Assemble(argv[1]);
  } else {
    /* The real program asks for the source in an open dialog here. */
    Say(L"Błąd: Nie podano pliku źródłowego.");
  }
  if (argv) LocalFree(argv);
  if (exitMs == 0) return 0;

  WNDCLASSW windowClass = {0};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(0, IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  windowClass.lpszClassName = L"Dsm51AssStandIn";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Dsm51Ass", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 560, 360, 0, 0, instance, 0);
  if (!window) return 2;
  ShowWindow(window, show);
  UpdateWindow(window);
  if (exitMs != INFINITE) SetTimer(window, 1, exitMs, 0);
  MSG message;
  while (GetMessageW(&message, 0, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

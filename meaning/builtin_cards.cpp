#include "meaning/builtin_cards.h"

#include <unordered_map>

#include "assembler/asm_tables_p.h"
#include "assembler/builtin_names.h"
#include "sim/cpu8051.h"

// The forms and bytes come from the assembler's table, the cycles from the
// simulator's timing per opcode; the texts here say only what each name
// does, keyed by its name.

namespace meaning {
namespace {

struct TInstructionText {
  std::string_view mnemonic;
  std::string_view flags;
  std::string_view description;
};

const TInstructionText kInstructionTexts[] = {
    {"NOP", "", "Nic nie robi (jeden cykl maszynowy)."},
    {"RET", "", "Powrót z podprogramu: adres powrotu zdejmowany ze stosu."},
    {"RETI", "", "Powrót z przerwania: adres ze stosu, przywraca przyjmowanie przerwań tego poziomu."},
    {"AJMP", "", "Skok bezwzględny w obrębie bieżącego bloku 2 KB."},
    {"ACALL", "", "Wywołanie podprogramu w obrębie bieżącego bloku 2 KB (adres powrotu na stos)."},
    {"LJMP", "", "Skok pod dowolny adres 16-bitowy."},
    {"LCALL", "", "Wywołanie podprogramu pod dowolnym adresem 16-bitowym (adres powrotu na stos)."},
    {"CALL", "", "Wywołanie podprogramu; w tym dialekcie zawsze długie (jak LCALL)."},
    {"JMP", "", "Skok pośredni pod adres A+DPTR."},
    {"SJMP", "", "Skok względny krótki (-128..+127 bajtów)."},
    {"JC", "", "Skok względny, gdy C = 1."},
    {"JNC", "", "Skok względny, gdy C = 0."},
    {"JZ", "", "Skok względny, gdy A = 0."},
    {"JNZ", "", "Skok względny, gdy A ≠ 0."},
    {"JB", "", "Skok względny, gdy bit = 1."},
    {"JNB", "", "Skok względny, gdy bit = 0."},
    {"JBC", "", "Skok względny, gdy bit = 1; bit jest przy tym zerowany."},
    {"RR", "", "Obrót A o jeden bit w prawo."},
    {"RRC", "C", "Obrót A w prawo przez przeniesienie C."},
    {"RL", "", "Obrót A o jeden bit w lewo."},
    {"RLC", "C", "Obrót A w lewo przez przeniesienie C."},
    {"SWAP", "", "Zamiana tetrad (połówek) akumulatora A."},
    {"DA", "C", "Korekcja dziesiętna A po dodawaniu liczb BCD."},
    {"MUL", "C = 0, OV", "Mnożenie A·B bez znaku: młodszy bajt w A, starszy w B; OV = 1, gdy wynik > 255."},
    {"DIV", "C = 0, OV", "Dzielenie A/B bez znaku: iloraz w A, reszta w B; OV = 1 przy dzieleniu przez 0."},
    {"INC", "", "Zwiększenie o 1 (bez zmiany znaczników)."},
    {"DEC", "", "Zmniejszenie o 1 (bez zmiany znaczników)."},
    {"ADD", "C, AC, OV", "Dodawanie do A."},
    {"ADDC", "C, AC, OV", "Dodawanie do A z przeniesieniem C."},
    {"SUBB", "C, AC, OV", "Odejmowanie od A z pożyczką C."},
    {"ORL", "C (ORL C,…)", "Suma logiczna (OR) bajtów albo bitu z C."},
    {"ANL", "C (ANL C,…)", "Iloczyn logiczny (AND) bajtów albo bitu z C."},
    {"XRL", "", "Różnica symetryczna (XOR) bajtów."},
    {"CLR", "C (CLR C)", "Zerowanie A, C albo bitu."},
    {"CPL", "C (CPL C)", "Negacja A, C albo bitu."},
    {"SETB", "C (SETB C)", "Ustawienie C albo bitu na 1."},
    {"PUSH", "", "Zapis bajtu z pamięci wewnętrznej na stos (SP najpierw zwiększany)."},
    {"POP", "", "Zdjęcie bajtu ze stosu do pamięci wewnętrznej (SP potem zmniejszany)."},
    {"XCH", "", "Zamiana zawartości A z bajtem."},
    {"XCHD", "", "Zamiana młodszych tetrad A i bajtu pod @Ri."},
    {"MOVC", "", "Odczyt bajtu z pamięci programu do A."},
    {"MOVX", "", "Przesłanie bajtu między A a zewnętrzną pamięcią danych."},
    {"MOV", "C (MOV C,bit)", "Przesłanie bajtu albo bitu."},
    {"CJNE", "C", "Porównanie i skok względny, gdy różne; C = 1, gdy pierwszy mniejszy."},
    {"DJNZ", "", "Zmniejszenie o 1 i skok względny, gdy różne od zera."},
};

std::string_view SlotText(TSlot slot) {
  switch (slot) {
    case TSlot::None: return "";
    case TSlot::A: return "A";
    case TSlot::C: return "C";
    case TSlot::AB: return "AB";
    case TSlot::Dptr: return "DPTR";
    case TSlot::AtDptr: return "@DPTR";
    case TSlot::AtAPlusDptr: return "@A+DPTR";
    case TSlot::AtAPlusPc: return "@A+PC";
    case TSlot::Rn: return "Rn";
    case TSlot::AtRi: return "@Ri";
    case TSlot::Imm8: return "#dana";
    case TSlot::Imm16: return "#dana16";
    case TSlot::Direct: return "adres";
    case TSlot::Bit: return "bit";
    case TSlot::NotBit: return "/bit";
    case TSlot::Rel: return "rel";
    case TSlot::Addr11: return "adr11";
    case TSlot::Addr16: return "adr16";
  }
  return "";
}

int SlotBytes(TSlot slot) {
  switch (slot) {
    case TSlot::Imm16:
    case TSlot::Addr16: return 2;
    case TSlot::Imm8:
    case TSlot::Direct:
    case TSlot::Bit:
    case TSlot::NotBit:
    case TSlot::Rel:
    case TSlot::Addr11: return 1;
    default: return 0;
  }
}

std::vector<TInstructionCard> BuildInstructionCards() {
  std::unordered_map<std::string_view, const TInstructionText*> texts;
  for (const TInstructionText& t : kInstructionTexts) texts.emplace(t.mnemonic, &t);
  std::vector<TInstructionCard> cards;
  for (const TMnemonic& m : AllMnemonics()) {
    TInstructionCard card;
    card.mnemonic = m.name;
    card.operands = m.operands;
    if (const auto it = texts.find(m.name); it != texts.end()) {
      card.flags = it->second->flags;
      card.description = it->second->description;
    }
    for (const TInsnForm& f : m.forms) {
      TFormCard form;
      form.opcode = f.opcode;
      form.bytes = 1;
      for (int i = 0; i < m.operands && i < 3; ++i) {
        if (i > 0) form.operands += ", ";
        form.operands += SlotText(f.slots[i]);
        form.bytes += SlotBytes(f.slots[i]);
        if (f.slots[i] == TSlot::Rn || f.slots[i] == TSlot::Addr11) form.opcodes = 8;
        if (f.slots[i] == TSlot::AtRi) form.opcodes = 2;
      }
      form.cycles = OpcodeCycles(f.opcode);
      card.forms.push_back(std::move(form));
    }
    cards.push_back(std::move(card));
  }
  return cards;
}

using K = TNameKind;

// What each built-in name is, keyed by the assembler's name for it.
const TNameCard kNameTexts[] = {
    {"P0", K::Sfr, -1, "Port 0 (także młodszy bajt adresu i dane szyny zewnętrznej).", "", ""},
    {"SP", K::Sfr, -1, "Wskaźnik stosu (po zerowaniu 07H).", "", ""},
    {"DPL", K::Sfr, -1, "Młodszy bajt wskaźnika danych DPTR.", "", ""},
    {"DPH", K::Sfr, -1, "Starszy bajt wskaźnika danych DPTR.", "", ""},
    {"PCON", K::Sfr, -1, "Sterowanie zasilaniem; bit 7 (SMOD) podwaja szybkość transmisji.", "", ""},
    {"TCON", K::Sfr, -1, "Sterowanie licznikami T0, T1 i przerwaniami zewnętrznymi.", "", ""},
    {"TMOD", K::Sfr, -1, "Tryby pracy liczników T0 i T1.", "", ""},
    {"TL0", K::Sfr, -1, "Młodszy bajt licznika T0.", "", ""},
    {"TL1", K::Sfr, -1, "Młodszy bajt licznika T1.", "", ""},
    {"TH0", K::Sfr, -1, "Starszy bajt licznika T0.", "", ""},
    {"TH1", K::Sfr, -1, "Starszy bajt licznika T1.", "", ""},
    {"P1", K::Sfr, -1, "Port 1 (na DSM-51: P1.7 dioda TEST, P1.6 wygaszanie wyświetlacza, P1.5 brzęczyk).", "", ""},
    {"SCON", K::Sfr, -1, "Sterowanie portem szeregowym.", "", ""},
    {"SBUF", K::Sfr, -1, "Bufor nadawania i odbioru portu szeregowego.", "", ""},
    {"P2", K::Sfr, -1, "Port 2 (także starszy bajt adresu szyny zewnętrznej).", "", ""},
    {"IE", K::Sfr, -1, "Zezwolenia na przerwania.", "", ""},
    {"P3", K::Sfr, -1, "Port 3 (RXD, TXD, INT0, INT1, T0, T1, WR, RD).", "", ""},
    {"IP", K::Sfr, -1, "Priorytety przerwań.", "", ""},
    {"PSW", K::Sfr, -1, "Słowo stanu: CY, AC, F0, RS1, RS0, OV, P.", "", ""},
    {"ACC", K::Sfr, -1, "Akumulator A jako rejestr SFR.", "", ""},
    {"B", K::Sfr, -1, "Rejestr B (mnożenie i dzielenie).", "", ""},
    {"IT0", K::Bit, -1, "TCON.0: przerwanie INT0 zboczem (1) albo poziomem (0).", "", ""},
    {"IE0", K::Bit, -1, "TCON.1: zgłoszenie przerwania INT0.", "", ""},
    {"IT1", K::Bit, -1, "TCON.2: przerwanie INT1 zboczem (1) albo poziomem (0).", "", ""},
    {"IE1", K::Bit, -1, "TCON.3: zgłoszenie przerwania INT1.", "", ""},
    {"TR0", K::Bit, -1, "TCON.4: włączenie licznika T0.", "", ""},
    {"TF0", K::Bit, -1, "TCON.5: przepełnienie licznika T0.", "", ""},
    {"TR1", K::Bit, -1, "TCON.6: włączenie licznika T1.", "", ""},
    {"TF1", K::Bit, -1, "TCON.7: przepełnienie licznika T1.", "", ""},
    {"RI", K::Bit, -1, "SCON.0: odebrano znak.", "", ""},
    {"TI", K::Bit, -1, "SCON.1: wysłano znak.", "", ""},
    {"RB8", K::Bit, -1, "SCON.2: dziewiąty bit odebrany.", "", ""},
    {"TB8", K::Bit, -1, "SCON.3: dziewiąty bit do wysłania.", "", ""},
    {"REN", K::Bit, -1, "SCON.4: zezwolenie na odbiór.", "", ""},
    {"SM2", K::Bit, -1, "SCON.5: tryb wieloprocesorowy.", "", ""},
    {"SM1", K::Bit, -1, "SCON.6: tryb portu szeregowego, bit 1.", "", ""},
    {"SM0", K::Bit, -1, "SCON.7: tryb portu szeregowego, bit 0.", "", ""},
    {"EX0", K::Bit, -1, "IE.0: zezwolenie na przerwanie INT0.", "", ""},
    {"ET0", K::Bit, -1, "IE.1: zezwolenie na przerwanie licznika T0.", "", ""},
    {"EX1", K::Bit, -1, "IE.2: zezwolenie na przerwanie INT1.", "", ""},
    {"ET1", K::Bit, -1, "IE.3: zezwolenie na przerwanie licznika T1.", "", ""},
    {"ES", K::Bit, -1, "IE.4: zezwolenie na przerwanie portu szeregowego.", "", ""},
    {"EA", K::Bit, -1, "IE.7: globalne zezwolenie na przerwania.", "", ""},
    {"RXD", K::Bit, -1, "P3.0: wejście portu szeregowego.", "", ""},
    {"TXD", K::Bit, -1, "P3.1: wyjście portu szeregowego.", "", ""},
    {"INT0", K::Bit, -1, "P3.2: wejście przerwania zewnętrznego 0.", "", ""},
    {"INT1", K::Bit, -1, "P3.3: wejście przerwania zewnętrznego 1.", "", ""},
    {"T0", K::Bit, -1, "P3.4: wejście zliczające licznika T0.", "", ""},
    {"T1", K::Bit, -1, "P3.5: wejście zliczające licznika T1 (na DSM-51: wejście klawiatury sekwencyjnej).", "", ""},
    {"WR", K::Bit, -1, "P3.6: zapis do zewnętrznej pamięci danych.", "", ""},
    {"RD", K::Bit, -1, "P3.7: odczyt z zewnętrznej pamięci danych.", "", ""},
    {"PX0", K::Bit, -1, "IP.0: wysoki priorytet przerwania INT0.", "", ""},
    {"PT0", K::Bit, -1, "IP.1: wysoki priorytet przerwania licznika T0.", "", ""},
    {"PX1", K::Bit, -1, "IP.2: wysoki priorytet przerwania INT1.", "", ""},
    {"PT1", K::Bit, -1, "IP.3: wysoki priorytet przerwania licznika T1.", "", ""},
    {"PS", K::Bit, -1, "IP.4: wysoki priorytet przerwania portu szeregowego.", "", ""},
    {"P", K::Bit, -1, "PSW.0: parzystość akumulatora.", "", ""},
    {"OV", K::Bit, -1, "PSW.2: przepełnienie.", "", ""},
    {"RS0", K::Bit, -1, "PSW.3: wybór banku rejestrów, bit 0.", "", ""},
    {"RS1", K::Bit, -1, "PSW.4: wybór banku rejestrów, bit 1.", "", ""},
    {"F0", K::Bit, -1, "PSW.5: znacznik do dowolnego użytku.", "", ""},
    {"AC", K::Bit, -1, "PSW.6: przeniesienie pomocnicze (z bitu 3).", "", ""},
    {"CY", K::Bit, -1, "PSW.7: przeniesienie C.", "", ""},
    {"CSIC", K::BoardAddress, -1, "Sterownik przerwań.", "", ""},
    {"CSDA", K::BoardAddress, -1, "Przetwornik cyfrowo-analogowy.", "", ""},
    {"CSAD", K::BoardAddress, -1, "Przetwornik analogowo-cyfrowy.", "", ""},
    {"CSMX", K::BoardAddress, -1, "Multiplekser analogowy.", "", ""},
    {"CS55A", K::BoardAddress, -1, "Układ 8255: port A.", "", ""},
    {"CS55B", K::BoardAddress, -1, "Układ 8255: port B.", "", ""},
    {"CS55C", K::BoardAddress, -1, "Układ 8255: port C.", "", ""},
    {"CS55D", K::BoardAddress, -1, "Układ 8255: rejestr sterujący.", "", ""},
    {"CSMOD", K::BoardAddress, -1, "Tryb dekodera adresów (monitor wpisuje FFH przed startem programu).", "", ""},
    {"CSX", K::BoardAddress, -1, "Szyna zewnętrzna.", "", ""},
    {"CSKB0", K::BoardAddress, -1, "Klawiatura matrycowa, klawisze 0-7 (MOVX, bit = 0 gdy wciśnięty).", "", ""},
    {"CSKB1", K::BoardAddress, -1, "Klawiatura matrycowa, klawisze 8-15: 8, 9, ←, →, ↑, ↓, Esc, Enter.", "", ""},
    {"CSDS", K::BoardAddress, -1, "Wyświetlacz: wybór pozycji (bit 0 skrajna prawa, bit 6 lampki); wybór klawisza klawiatury sekwencyjnej.", "", ""},
    {"CSDB", K::BoardAddress, -1, "Wyświetlacz: segmenty wybranej pozycji (bit 0 = a … bit 6 = g, bit 7 kropka).", "", ""},
    {"LCDWC", K::BoardAddress, -1, "LCD: zapis rozkazu.", "", ""},
    {"LCDWD", K::BoardAddress, -1, "LCD: zapis danej.", "", ""},
    {"LCDRC", K::BoardAddress, -1, "LCD: odczyt zajętości (bit 7) i licznika adresu.", "", ""},
    {"LCDRD", K::BoardAddress, -1, "LCD: odczyt danej.", "", ""},
    {"WRITE_TEXT", K::Routine, -1, "Wypisuje na LCD tekst z pamięci programu.", "we: DPTR = adres tekstu zakończonego 00H; wy: DPTR na bajcie 00H, A = R0 wywołującego", "2"},
    {"WRITE_DATA", K::Routine, -1, "Wypisuje na LCD znak.", "we: A = znak; wy: A = R0 wywołującego", "2"},
    {"WRITE_HEX", K::Routine, -1, "Wypisuje na LCD A jako dwie cyfry szesnastkowe.", "we: A; wy: A = R0 wywołującego", "3"},
    {"WRITE_INSTR", K::Routine, -1, "Wysyła do LCD rozkaz (bez zawijania wiersza).", "we: A = rozkaz; wy: A = R0 wywołującego", "2"},
    {"LCD_INIT", K::Routine, -1, "Inicjuje LCD: czyści, kursor włączony i migający.", "we: —; wy: A = R0 wywołującego", "2"},
    {"LCD_OFF", K::Routine, -1, "Wyłącza wyświetlanie na LCD (rozkaz 08H).", "we: —; wy: A = R0 wywołującego", "1"},
    {"LCD_CLR", K::Routine, -1, "Czyści LCD (01H, potem 0FH: kursor migający).", "we: —; wy: A = R0 wywołującego", "1"},
    {"DELAY_US", K::Routine, -1, "Opóźnienie 2·A + 6 cykli maszynowych (A = 0: 518).", "we: A; wy: —", "0"},
    {"DELAY_MS", K::Routine, -1, "Opóźnienie A milisekund (A = 0: 256 ms).", "we: A; wy: —", "1"},
    {"DELAY_100MS", K::Routine, -1, "Opóźnienie A razy 100 ms (A = 0: 256 razy).", "we: A; wy: —", "2"},
    {"WAIT_ENTER", K::Routine, -1, "Wypisuje „PRESS ENTER...” i czeka na Enter.", "we: —; wy: DPTR zachowany", "4"},
    {"WAIT_ENTER_NW", K::Routine, -1, "Czeka na puszczenie, potem wciśnięcie Enter (bez napisu).", "we: —; wy: —", "2"},
    {"TEST_ENTER", K::Routine, -1, "Sprawdza jednym odczytem, czy wciśnięty Enter.", "we: —; wy: C = 0 gdy wciśnięty, 1 gdy nie", "1"},
    {"WAIT_ENT_ESC", K::Routine, -1, "Czeka na Enter albo Esc.", "we: —; wy: C = 0 Enter, C = 1 Esc", "2"},
    {"WAIT_KEY", K::Routine, -1, "Czeka na wciśnięcie klawisza klawiatury matrycowej (nie czeka na puszczenie).", "we: —; wy: A = numer klawisza 0-15, C = 1", "2"},
    {"GET_NUM", K::Routine, -1, "Wczytuje z klawiatury do 4 cyfr dziesiętnych (echo na LCD).", "we: R0 = adres 2 bajtów; wy: BCD pod @R0 (młodszy bajt pierwszy), C = 0 Enter, C = 1 Esc", "4"},
    {"BCD_HEX", K::Routine, -1, "Zamienia 2 bajty BCD na liczbę dwójkową, w miejscu.", "we: R0 = adres 2 bajtów BCD; wy: liczba pod @R0", "0"},
    {"HEX_BCD", K::Routine, -1, "Zamienia 2 bajty liczby dwójkowej na 3 bajty BCD.", "we: R0 = adres 2 bajtów; wy: 3 bajty BCD pod @R0", "4"},
    {"MUL_2_2", K::Routine, -1, "Mnoży 16 bitów pod @R0 przez B:A.", "we: R0, B:A (B starszy); wy: 32 bity pod @R0", ""},
    {"MUL_3_1", K::Routine, -1, "Mnoży 24 bity pod @R0 przez A.", "we: R0, A; wy: 32 bity pod @R0", ""},
    {"DIV_2_1", K::Routine, -1, "Dzieli 16 bitów pod @R0 przez B.", "we: R0, B; wy: iloraz pod @R0, reszta w A", ""},
    {"DIV_4_2", K::Routine, -1, "Dzieli 32 bity pod @R0 przez B:A.", "we: R0, B:A; wy: iloraz pod @R0..+3, reszta pod @R0+4..+5; A, B, R2 zachowane", ""},
};

// The directives the assembler reads, and the operand registers of its
// instruction forms: no values, only what they are.
const TNameCard kFixedNames[] = {
    {"EQU", K::Directive, -1, "Nazwa NAZWA EQU wyrażenie: stała, której nie można zmienić.", "", ""},
    {"SET", K::Directive, -1, "Nazwa NAZWA SET wyrażenie: wartość, którą można ustawić ponownie.", "", ""},
    {"BIT", K::Directive, -1, "Nazwa NAZWA BIT adres: nazwa bitu.", "", ""},
    {"REG", K::Directive, -1, "Nazwa NAZWA REG rejestr: inna nazwa rejestru.", "", ""},
    {"MACRO", K::Directive, -1, "NAZWA MACRO: początek makra, aż do ENDM.", "", ""},
    {"ENDM", K::Directive, -1, "Koniec makra.", "", ""},
    {"MACEND", K::Directive, -1, "Koniec makra (jak ENDM).", "", ""},
    {"ORG", K::Directive, -1, "Ustawia adres, od którego idzie dalszy kod.", "", ""},
    {"DB", K::Directive, -1, "Bajty danych (liczby, znaki, teksty w apostrofach).", "", ""},
    {"DW", K::Directive, -1, "Słowa 16-bitowe danych.", "", ""},
    {"END", K::Directive, -1, "Koniec programu: dalszych wierszy asembler nie czyta.", "", ""},
    {"IF", K::Directive, -1, "Asembluje wiersze do ELSE/ENDIF, gdy wyrażenie ≠ 0.", "", ""},
    {"ELSE", K::Directive, -1, "Druga gałąź IF.", "", ""},
    {"ENDIF", K::Directive, -1, "Koniec IF.", "", ""},
    {"A", K::Register, -1, "Akumulator.", "", ""},
    {"C", K::Register, -1, "Znacznik przeniesienia (akumulator bitowy).", "", ""},
    {"AB", K::Register, -1, "Para A i B (MUL, DIV).", "", ""},
    {"DPTR", K::Register, -1, "Wskaźnik danych, 16 bitów (DPH:DPL).", "", ""},
    {"PC", K::Register, -1, "Licznik rozkazów (tylko w @A+PC).", "", ""},
    {"R0", K::Register, -1, "Rejestr R0 bieżącego banku (także wskaźnik @R0).", "", ""},
    {"R1", K::Register, -1, "Rejestr R1 bieżącego banku (także wskaźnik @R1).", "", ""},
    {"R2", K::Register, -1, "Rejestr R2 bieżącego banku.", "", ""},
    {"R3", K::Register, -1, "Rejestr R3 bieżącego banku.", "", ""},
    {"R4", K::Register, -1, "Rejestr R4 bieżącego banku.", "", ""},
    {"R5", K::Register, -1, "Rejestr R5 bieżącego banku.", "", ""},
    {"R6", K::Register, -1, "Rejestr R6 bieżącego banku.", "", ""},
    {"R7", K::Register, -1, "Rejestr R7 bieżącego banku.", "", ""},
};

std::vector<TNameCard> BuildNameCards() {
  std::unordered_map<std::string_view, const TNameCard*> texts;
  for (const TNameCard& t : kNameTexts) texts.emplace(t.name, &t);
  std::vector<TNameCard> cards;
  for (const TBuiltinName& b : BuiltinNames()) {
    TNameCard card;
    if (const auto it = texts.find(b.name); it != texts.end()) card = *it->second;
    card.name = b.name;
    card.value = static_cast<int>(b.value);
    switch (b.kind) {
      case TBuiltinKind::Sfr: card.kind = K::Sfr; break;
      case TBuiltinKind::Bit: card.kind = K::Bit; break;
      case TBuiltinKind::IoAddress: card.kind = K::BoardAddress; break;
      case TBuiltinKind::Routine: card.kind = K::Routine; break;
    }
    cards.push_back(card);
  }
  for (const TNameCard& fixed : kFixedNames) cards.push_back(fixed);
  return cards;
}

template <class T>
std::unordered_map<std::string_view, const T*> IndexByName(const std::vector<T>& cards, std::string_view T::*key) {
  std::unordered_map<std::string_view, const T*> map;
  for (const T& c : cards) map.emplace(c.*key, &c);
  return map;
}

std::string Hex(int value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  // A leading letter digit gets a 0, as the dialect writes numbers.
  std::string out = (value >> (4 * (digits - 1))) >= 10 ? "0" : "";
  for (int i = digits - 1; i >= 0; --i) out += kDigits[(value >> (4 * i)) & 15];
  return out + "H";
}

}  // namespace

// The simulator's table: one place for the 8051's timing.
int OpcodeCycles(std::uint8_t op) { return InstructionCycles(op); }

const std::vector<TInstructionCard>& InstructionCards() {
  static const std::vector<TInstructionCard> cards = BuildInstructionCards();
  return cards;
}

const TInstructionCard* FindInstruction(std::string_view name) {
  static const auto index = IndexByName(InstructionCards(), &TInstructionCard::mnemonic);
  const auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

const std::vector<TNameCard>& NameCards() {
  static const std::vector<TNameCard> cards = BuildNameCards();
  return cards;
}

const TNameCard* FindNameCard(std::string_view name) {
  static const auto index = IndexByName(NameCards(), &TNameCard::name);
  const auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

const char* NameKindWord(TNameKind kind) {
  switch (kind) {
    case K::Sfr: return "rejestr SFR";
    case K::Bit: return "bit";
    case K::BoardAddress: return "adres DSM-51 (MOVX)";
    case K::Routine: return "procedura monitora DSM-51";
    case K::Directive: return "dyrektywa";
    case K::Register: return "rejestr";
  }
  return "";
}

std::string CardText(const TInstructionCard& card, bool markdown) {
  std::string out;
  out += markdown ? "**" + std::string(card.mnemonic) + "** — " : std::string(card.mnemonic) + " — ";
  out += card.description;
  out += "\n";
  out += "Znaczniki: ";
  out += card.flags.empty() ? std::string_view("bez zmian") : card.flags;
  out += "\n";
  if (markdown) out += "\n| operandy | bajty | cykle | kod |\n|---|---|---|---|\n";
  for (const TFormCard& f : card.forms) {
    std::string code = Hex(f.opcode, 2);
    if (f.opcodes > 1) code += " (+" + std::to_string(f.opcodes - 1) + ")";
    const std::string operands = std::string(card.mnemonic) + (f.operands.empty() ? "" : " " + f.operands);
    if (markdown) {
      out += "| " + operands + " | " + std::to_string(f.bytes) + " | " + std::to_string(f.cycles) + " | " + code + " |\n";
    } else {
      out += "  " + operands + ": " + std::to_string(f.bytes) + (f.bytes == 1 ? " bajt, " : " bajty, ") +
             std::to_string(f.cycles) + (f.cycles == 1 ? " cykl" : " cykle") + ", kod " + code + "\n";
    }
  }
  return out;
}

std::string CardText(const TNameCard& card, bool markdown) {
  std::string out;
  out += markdown ? "**" + std::string(card.name) + "**" : std::string(card.name);
  out += " — ";
  out += NameKindWord(card.kind);
  if (card.value >= 0) out += ", " + Hex(card.value, card.value > 0xFF ? 4 : 2);
  // A board address is the low byte: P2 = FFH gives the high one.
  if (card.kind == K::BoardAddress) out += " (" + Hex(0xFF00 | card.value, 4) + ")";
  out += "\n";
  out += card.description;
  out += "\n";
  if (!card.inOut.empty()) {
    out += card.inOut;
    out += "\n";
  }
  if (card.kind == K::Routine) out += "Stos: " + (card.stack.empty() ? std::string("nieznany") : std::string(card.stack) + " B") + "\n";
  return out;
}

}  // namespace meaning

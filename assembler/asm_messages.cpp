#include "assembler/assembler.h"

// The texts of the records, by code, as the listing prints them.
namespace {

const char* const kErrorTexts[] = {
    "",
    "B\xA3\xA5"
    "D SK\xA3"
    "ADNI",                                            // 1
    "NIEZNANY MNEMONIK",                               // 2
    "BRAK ETYKIETY",                                   // 3
    "DLA TEJ INSTRUKCJI ETYKIETA JEST NIEDOZWOLONA",   // 4
    "NIE ZAMKNI\xCA"
    "TY CUDZYS\xA3\xD3"
    "W",                                               // 5
    "BRAK OPERANDU",                                   // 6
    "PUSTY OPERAND",                                   // 7
    "ZB\xCA"
    "DNE ZNAKI ZA OPERANDEM",                          // 8
    "Z\xA3"
    "A LICZBA OPERAND\xD3"
    "W",                                               // 9
    "Z\xA3"
    "Y OPERAND 1",                                     // 10
    "Z\xA3"
    "Y OPERAND 2",                                     // 11
    "Z\xA3"
    "Y OPERAND 3",                                     // 12
    "LICZBA ZBYT DU\xAF"
    "A",                                               // 13
    "Z\xA3"
    "Y TYP WYRA\xAF"
    "ENIA",                                            // 14
    "Z\xA3"
    "Y TYP WYRA\xAF"
    "ENIA DIRECT",                                     // 15
    "Z\xA3"
    "Y TYP WYRA\xAF"
    "ENIA DLA BITU",                                   // 16
    "Z\xA3"
    "Y TYP WYRA\xAF"
    "ENIA DLA ADRESU",                                 // 17
    "OPERAND DIRECT POZA ZAKRESEM 0..256",             // 18
    "ZA D\xA3"
    "UGI SKOK WZGL\xCA"
    "DY",                                              // 19
    "ADRES POZA OBSZAREM PAMI\xCA"
    "CI PROGRAMU (64K)",                               // 20
    "ADRES DOCELOWY W INNYM 2K BLOKU NI\xAF"
    " NAST\xCA"
    "PNA INSTRUKCJA",                                  // 21
    "Z\xA3"
    "A SK\xA3"
    "ADNIA WYRA\xAF"
    "ENIA",                                            // 22
    "SPODZIEWANY ')'",                                 // 23
    "Z\xA3"
    "Y FORMAT LICZBY",                                 // 24
    "PR\xD3"
    "BA DZIELENIA PRZEZ 0",                            // 25
    "NIEZNANY SYMBOL",                                 // 26
    "NIEDOZWOLONA SELEKCJA BITU",                      // 27
    "REJESTR NIE JEST ADRESOWALNY BITOWO",             // 28
    "WIELOKROTNA DEFINICJA SYMBOLU",                   // 29
    "SPODZIEWANA ETYKIETA BEZ ':'",                    // 30
    "SPODZIEWANA ETYKIETA Z ':'",                      // 31
    "ZBYT WIELE WARUNK\xD3"
    "W IF",                                            // 32
    "NIE ZAKO\xD1"
    "CZONE IF",                                        // 33
    "NIEOCZEKIWANE ELSE",                              // 34
    "NIEOCZEKIWANE ENDIF",                             // 35
    "ZAG\xA3\xCA"
    "BIANIE MAKR NIE DOZWOLONE",                       // 36
    "MAKRO ROZWIJANE W NIESKO\xD1"
    "CZONO\x8C\xC6",                                   // 37
    "NIE ZAKO\xD1"
    "CZONA DEFINICJA MAKRA",                           // 38
    "ZMNIEJSZENIE ADRESU",                             // 39
    "Z\xA3"
    "Y ZNAK W ETYKIECIE",                              // 40
};

const char* const kWarningTexts[] = {
    "",
    "NIE ISTNIEJ\xA5"
    "CY ADRES WEWN\xCA"
    "TRZNEGO RAMU",        // 1
    "ZMIANA TYPU SYMBOLU", // 2
};

}  // namespace

const char* AsmErrorText(int code) {
  return code >= 1 && code <= 40 ? kErrorTexts[code] : "";
}

const char* AsmWarningText(int code) {
  return code >= 1 && code <= 2 ? kWarningTexts[code] : "";
}

const char* AsmKindWord(TAsmRecord::TKind kind) {
  return kind == TAsmRecord::TKind::Error ? "B\xA3\xA5"
                                            "D"
                                          : "OSTRZE\xAF"
                                            "ENIE";
}

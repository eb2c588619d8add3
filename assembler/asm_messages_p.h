#pragma once
// Every record the assembler writes, once: the name the code raises it
// by, its kind, its code and its text (Windows-1250, as the listing
// prints it). The codes' enum and the texts' table are both made from it.

#define VELMORA_ASM_MESSAGES(X) \
  X(eSyntax, Error, 1, "B\xA3\xA5" "D SK\xA3" "ADNI") \
  X(eMnemonic, Error, 2, "NIEZNANY MNEMONIK") \
  X(eNoLabel, Error, 3, "BRAK ETYKIETY") \
  X(eLabelNotAllowed, Error, 4, "DLA TEJ INSTRUKCJI ETYKIETA JEST NIEDOZWOLONA") \
  X(eQuote, Error, 5, "NIE ZAMKNI\xCA" "TY CUDZYS\xA3\xD3" "W") \
  X(eNoOperand, Error, 6, "BRAK OPERANDU") \
  X(eEmptyOperand, Error, 7, "PUSTY OPERAND") \
  X(eExtraOperand, Error, 8, "ZB\xCA" "DNE ZNAKI ZA OPERANDEM") \
  X(eOperandCount, Error, 9, "Z\xA3" "A LICZBA OPERAND\xD3" "W") \
  X(eOperand1, Error, 10, "Z\xA3" "Y OPERAND 1") \
  X(eOperand2, Error, 11, "Z\xA3" "Y OPERAND 2") \
  X(eOperand3, Error, 12, "Z\xA3" "Y OPERAND 3") \
  X(eNumberTooBig, Error, 13, "LICZBA ZBYT DU\xAF" "A") \
  X(eType, Error, 14, "Z\xA3" "Y TYP WYRA\xAF" "ENIA") \
  X(eDirectType, Error, 15, "Z\xA3" "Y TYP WYRA\xAF" "ENIA DIRECT") \
  X(eBitType, Error, 16, "Z\xA3" "Y TYP WYRA\xAF" "ENIA DLA BITU") \
  X(eAddressType, Error, 17, "Z\xA3" "Y TYP WYRA\xAF" "ENIA DLA ADRESU") \
  X(eDirectRange, Error, 18, "OPERAND DIRECT POZA ZAKRESEM 0..256") \
  X(eJumpTooFar, Error, 19, "ZA D\xA3" "UGI SKOK WZGL\xCA" "DY") \
  X(eAddressRange, Error, 20, "ADRES POZA OBSZAREM PAMI\xCA" "CI PROGRAMU (64K)") \
  X(eOther2K, Error, 21, "ADRES DOCELOWY W INNYM 2K BLOKU NI\xAF" " NAST\xCA" "PNA INSTRUKCJA") \
  X(eExprSyntax, Error, 22, "Z\xA3" "A SK\xA3" "ADNIA WYRA\xAF" "ENIA") \
  X(eParen, Error, 23, "SPODZIEWANY ')'") \
  X(eNumberFormat, Error, 24, "Z\xA3" "Y FORMAT LICZBY") \
  X(eDivZero, Error, 25, "PR\xD3" "BA DZIELENIA PRZEZ 0") \
  X(eUnknownSymbol, Error, 26, "NIEZNANY SYMBOL") \
  X(eBitSelect, Error, 27, "NIEDOZWOLONA SELEKCJA BITU") \
  X(eNotBitAddressable, Error, 28, "REJESTR NIE JEST ADRESOWALNY BITOWO") \
  X(eRedefined, Error, 29, "WIELOKROTNA DEFINICJA SYMBOLU") \
  X(eLabelWithColon, Error, 30, "SPODZIEWANA ETYKIETA BEZ ':'") \
  X(eLabelWithoutColon, Error, 31, "SPODZIEWANA ETYKIETA Z ':'") \
  X(eTooManyIf, Error, 32, "ZBYT WIELE WARUNK\xD3" "W IF") \
  X(eOpenIf, Error, 33, "NIE ZAKO\xD1" "CZONE IF") \
  X(eElse, Error, 34, "NIEOCZEKIWANE ELSE") \
  X(eEndif, Error, 35, "NIEOCZEKIWANE ENDIF") \
  X(eNestedMacro, Error, 36, "ZAG\xA3\xCA" "BIANIE MAKR NIE DOZWOLONE") \
  X(eRecursiveMacro, Error, 37, "MAKRO ROZWIJANE W NIESKO\xD1" "CZONO\x8C\xC6") \
  X(eOpenMacro, Error, 38, "NIE ZAKO\xD1" "CZONA DEFINICJA MAKRA") \
  X(eAddressDown, Error, 39, "ZMNIEJSZENIE ADRESU") \
  X(eLabelChar, Error, 40, "Z\xA3" "Y ZNAK W ETYKIECIE") \
  X(wNoRam, Warning, 1, "NIE ISTNIEJ\xA5" "CY ADRES WEWN\xCA" "TRZNEGO RAMU") \
  X(wKindChange, Warning, 2, "ZMIANA TYPU SYMBOLU")

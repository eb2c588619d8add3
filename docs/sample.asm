; Miganie diod¹ na P1.0 i wysy³anie napisu przez port szeregowy
; Zegar 11,0592 MHz, 9600 bodów
LED	EQU	P1.0
LICZNIK	EQU	30H

	ORG	0
	LJMP	START

	ORG	100H
START:	MOV	SP,#60H		; stos nad rejestrami
	MOV	TMOD,#20H
	MOV	TH1,#0FDH
	SETB	TR1
	MOV	SCON,#50H
	MOV	R0,#LICZNIK
	MOV	@R0,#10
PETLA:	CPL	LED
	MOV	DPTR,#NAPIS
	ACALL	WYSLIJ
	DJNZ	R7,PETLA
	SJMP	$

WYSLIJ:	CLR	A
	MOVC	A,@A+DPTR
	JZ	KONIEC
	JNB	ACC.7,ZNAK	; bit 7 oznacza koniec
	ANL	A,#7FH
ZNAK:	MOV	SBUF,A
	JNB	TI,$
	CLR	TI
	INC	DPTR
	SJMP	WYSLIJ
KONIEC:	RET

NAPIS:	DB	'Witaj 8051!',13,10,0
	END

; Zegar na p³ytce DSM-51: sekundy od 00 do 59 na dwóch prawych cyfrach
; wyœwietlacza 7-segmentowego, napis na LCD, dioda TEST miga co sekundê.
	LJMP	START
	ORG	100H
START:	LCALL	LCD_INIT
	MOV	DPTR,#NAPIS1
	LCALL	WRITE_TEXT
	MOV	A,#0C0H		; druga linia LCD
	LCALL	WRITE_INSTR
	MOV	DPTR,#NAPIS2
	LCALL	WRITE_TEXT
	MOV	R6,#0		; jednoœci sekund
	MOV	R7,#0		; dziesi¹tki sekund
	CLR	P1.6		; wyœwietlacz w³¹czony
SEKUNDA:	MOV	R5,#100		; 100 razy po 10 ms
CYFRY:	MOV	A,R6
	MOV	B,#1		; prawa cyfra: bit 0 CSDS
	ACALL	POKAZ
	MOV	A,R7
	MOV	B,#2		; druga od prawej: bit 1
	ACALL	POKAZ
	DJNZ	R5,CYFRY
	CPL	P1.7		; dioda TEST
	INC	R6
	CJNE	R6,#10,SEKUNDA
	MOV	R6,#0
	INC	R7
	CJNE	R7,#6,SEKUNDA
	MOV	R7,#0
	SJMP	SEKUNDA
; Cyfra z A na pozycji z B przez 5 ms.
POKAZ:	MOV	DPTR,#KODY
	MOVC	A,@A+DPTR
	MOV	R0,#CSDS
	XCH	A,B
	MOVX	@R0,A
	XCH	A,B
	MOV	R0,#CSDB
	MOVX	@R0,A
	MOV	A,#5
	LCALL	DELAY_MS
	RET
KODY:	DB	3FH,06H,5BH,4FH,66H,6DH,7DH,07H,7FH,6FH
NAPIS1:	DB	'Zegar DSM-51',0
NAPIS2:	DB	'Sekundy: 00-59',0
	END

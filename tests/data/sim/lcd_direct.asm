; The same two lines written to the LCD's controller directly: each
; instruction or character once the busy flag (LCDRC bit 7) is clear.
	ORG	0
	LJMP	START
	ORG	100H
START:	MOV	A,#38H		; 8 bits, two lines
	LCALL	INSTR
	MOV	A,#0CH		; display on, no cursor
	LCALL	INSTR
	MOV	A,#01H		; clear
	LCALL	INSTR
	MOV	A,#06H		; entry: increment
	LCALL	INSTR
	MOV	DPTR,#LINIA1
	LCALL	TEXT
	MOV	A,#0C0H		; line 2
	LCALL	INSTR
	MOV	DPTR,#LINIA2
	LCALL	TEXT
	SJMP	$

BUSY:	MOV	R0,#LCDRC
	MOVX	A,@R0
	JB	ACC.7,BUSY
	RET

INSTR:	MOV	R7,A
	LCALL	BUSY
	MOV	A,R7
	MOV	R0,#LCDWC
	MOVX	@R0,A
	RET

TEXT:	CLR	A
	MOVC	A,@A+DPTR
	JZ	TEXTEND
	MOV	R7,A
	LCALL	BUSY
	MOV	A,R7
	MOV	R0,#LCDWD
	MOVX	@R0,A
	INC	DPTR
	SJMP	TEXT
TEXTEND:	RET

LINIA1:	DB	'Witaj, DSM-51!',0
LINIA2:	DB	'Zegar 12:34:56',0
	END

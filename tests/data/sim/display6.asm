; "123456" on the six multiplexed digits, the leftmost (CSDS bit 5) first,
; a millisecond each.
	ORG	0
	LJMP	START
	ORG	100H
START:	CLR	P1.6		; let the display show
PETLA:	MOV	R2,#20H
	MOV	R3,#6
	MOV	DPTR,#CYFRY
POZ:	MOV	R0,#CSDS
	MOV	A,R2
	MOVX	@R0,A
	CLR	A
	MOVC	A,@A+DPTR
	MOV	R0,#CSDB
	MOVX	@R0,A
	INC	DPTR
	MOV	A,#1
	LCALL	DELAY_MS
	MOV	A,R2
	RR	A
	MOV	R2,A
	DJNZ	R3,POZ
	SJMP	PETLA
CYFRY:	DB	06H,5BH,4FH,66H,6DH,7DH
	END

; A text sent on the serial port at 19200 baud, 8N1 (Timer 1 mode 2,
; TH1 = FDH, SMOD = 1), each byte once TI says the last one has gone.
	ORG	0
	LJMP	START
	ORG	100H
START:	MOV	TMOD,#20H
	MOV	TH1,#0FDH
	MOV	TL1,#0FDH
	ORL	PCON,#80H
	MOV	SCON,#50H
	SETB	TR1
	MOV	DPTR,#TEKST
NAST:	CLR	A
	MOVC	A,@A+DPTR
	JZ	KONIEC
	CLR	TI
	MOV	SBUF,A
	JNB	TI,$
	INC	DPTR
	SJMP	NAST
KONIEC:	SJMP	$
TEKST:	DB	'Hello, DSM!',13,10,0
	END

; A clock on Timer 0's interrupt: mode 0 with TH0 = 226 overflows every
; 960 machine cycles (960 times a second); 960 of them make a second,
; counted in 32H. The main loop shows the seconds on the LCD every 100 ms
; through the monitor, and the TEST LED changes every second.
	ORG	0
	LJMP	START
	ORG	0BH
	LJMP	T0INT
	ORG	100H
START:	MOV	TMOD,#00H
	MOV	TH0,#226
	MOV	TL0,#0
	MOV	30H,#0
	MOV	31H,#0
	MOV	32H,#0
	LCALL	LCD_CLR
	SETB	ET0
	SETB	EA
	SETB	TR0
MAIN:	MOV	A,#80H
	LCALL	WRITE_INSTR
	MOV	A,32H
	LCALL	WRITE_HEX
	MOV	A,#100
	LCALL	DELAY_MS
	SJMP	MAIN

T0INT:	PUSH	ACC
	PUSH	PSW
	MOV	TH0,#226
	INC	30H
	MOV	A,30H
	JNZ	T0A
	INC	31H
T0A:	CJNE	A,#0C0H,T0END	; 960 = 03C0H
	MOV	A,31H
	CJNE	A,#03H,T0END
	MOV	30H,#0
	MOV	31H,#0
	INC	32H
	CPL	P1.7
T0END:	POP	PSW
	POP	ACC
	RETI
	END

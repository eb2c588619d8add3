; WAIT_KEY in a loop: each key's number is kept from 40H on (R1 starts at
; 40H), written to the LCD in hexadecimal, and the TEST LED changes.
	ORG	0
	LJMP	START
	ORG	100H
START:	LCALL	LCD_CLR
PETLA:	LCALL	WAIT_KEY
	MOV	@R1,A
	INC	R1
	LCALL	WRITE_HEX
	MOV	A,#' '
	LCALL	WRITE_DATA
	CPL	P1.7
	SJMP	PETLA
	END

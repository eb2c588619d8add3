; Runs into A5H, which is no instruction.
	ORG	0
	NOP
	MOV	A,#1
	DB	0A5H
	SJMP	$
	END

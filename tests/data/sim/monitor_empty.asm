; Calls an address in the monitor's area where no routine starts.
	ORG	0
	MOV	A,#1
	LCALL	8101H
	SJMP	$
	END

; Plik w UTF-8 ze znacznikiem: zażółć gęślą jaźń
	MOV	A,#'ł'	; ą ę
	DB	'Łódź',0

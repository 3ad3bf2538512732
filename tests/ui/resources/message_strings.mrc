# Strings of the message-box and button-face tests: formats and captions
# the driver's own library does not hold.
language 0x0409
string 60001 "First %d, second %d."
string 60002 "%s and %s"
string 60003 "Plain text"
string 60004 "<"
string 60005 ">"

# Strings of the message-box tests: formats the driver's own library does
# not hold.
language 0x0409
string 60001 "First %d, second %d."
string 60002 "%s and %s"
string 60003 "Plain text"

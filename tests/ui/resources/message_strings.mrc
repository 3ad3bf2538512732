# Strings of the message-box, button-face and button-kind tests: formats and
# captions the driver's own library does not hold (13191 is the
# caption-table string of button 2140).
language 0x0409
string 60001 "First %d, second %d."
string 60002 "%s and %s"
string 60003 "Plain text"
string 60004 "<"
string 60005 ">"
string 60006 "A"
string 60007 "B"
string 60008 "Step %d of %s: %d%%"
string 13191 "<"

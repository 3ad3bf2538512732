# The escape-text library, English (0x0409): the three texts melvui hands
# the graphics driver at each document's start for the header and footer
# forms 1-3 (PJL text: plain ASCII, at most 260 characters). Built as
# MELVHLUS.DLL, the library the driver set's help file MELVHLUS.HLP names.
language 0x0409
string 15000 "Confidential - internal use only"
string 15001 "Draft - not for distribution"
string 15002 "Copy of the original"

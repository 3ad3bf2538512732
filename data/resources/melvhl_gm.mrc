# The escape-text library, German (0x0407): the three texts melvui hands
# the graphics driver at each document's start for the header and footer
# forms 1-3 (PJL text: plain ASCII, at most 260 characters). Built as
# MELVHLGM.DLL, the library the help file MELVHLGM.HLP names.
language 0x0407
string 15000 "Vertraulich - nur zum internen Gebrauch"
string 15001 "Entwurf - nicht zur Weitergabe"
string 15002 "Kopie des Originals"

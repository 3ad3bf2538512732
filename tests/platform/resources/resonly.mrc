# A resource-only library with one string in three languages, for the
# language fallbacks, and a block found only in German.
language 0x0409
string 1 "english"
language 0
string 1 "neutral"
language 0x0407
string 1 "deutsch"
string 2 "zwei"
string 17 "nur deutsch"
data Notes "notes.txt"

# Writes the names of the .kbd files in DIR, one a line, to OUT.
file(GLOB examples RELATIVE ${DIR} ${DIR}/*.kbd)
list(SORT examples)
list(JOIN examples "\n" text)
file(WRITE ${OUT} "${text}\n")

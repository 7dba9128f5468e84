# Run with cmake -P at build time: copies the manual page IN to OUT with the
# version field of its .TH line set to VERSION, then writes OUT.gz with
# gzip -9n (no name or time stamp, so the same page gives the same bytes).
file(READ ${IN} page)
string(REGEX REPLACE "(\n\\.TH [^\n]*\")Gorva [^\"]*\"" "\\1Gorva ${VERSION}\"" page "${page}")
if(NOT page MATCHES "\n\\.TH [^\n]*\"Gorva ${VERSION}\"")
  message(FATAL_ERROR "${IN}: no .TH line with a \"Gorva VERSION\" field")
endif()
file(WRITE ${OUT} "${page}")
execute_process(COMMAND gzip -9n -c ${OUT} OUTPUT_FILE ${OUT}.gz RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip of ${OUT} failed")
endif()

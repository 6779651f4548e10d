# cmake -DINPUT=... -DOUTPUT=... [-DGROFF=...] [-DMORE=...] -P WindowsText.cmake:
# a text file as Windows tools read it, with CR LF line ends. With GROFF, INPUT
# is a manual page, set as plain text (no bold, underline or other
# overstriking). MORE, files separated by `|`, follow INPUT in that order.
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${INPUT}
                  OUTPUT_VARIABLE text RESULT_VARIABLE status COMMAND_ERROR_IS_FATAL ANY)
else()
  file(READ ${INPUT} text)
endif()
if(MORE)
  string(REPLACE "|" ";" more "${MORE}")
  foreach(file IN LISTS more)
    file(READ ${file} more_text)
    string(APPEND text "\n${more_text}")
  endforeach()
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")

# cmake -DRETRACE=PROGRAM -DOUT=FILE -P man_sections.cmake: the sections of retrace(1)
# that help2man cannot find in `retrace --help` alone, in help2man's include form: the
# help of each other command, word for word, and the settings file.
foreach(command record storyboard timeline image "image build" "image check" "image show"
        "image extract")
  string(REPLACE " " ";" arguments "${command}")
  execute_process(COMMAND ${RETRACE} ${arguments} --help OUTPUT_VARIABLE help
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "retrace ${command} --help failed: ${result}")
  endif()
  # roff reads a backslash as an escape and a line starting with . or ' as a request.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND commands ".SS \"retrace ${command}\"\n.nf\n${help}.fi\n")
endforeach()
file(READ ${CMAKE_CURRENT_LIST_DIR}/man_files.h2m files)
file(WRITE ${OUT} "[COMMANDS]\n${commands}\n${files}")

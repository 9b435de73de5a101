# Run after the whole suite (the cleanup of the suite's temporary folder): every process of the
# suite made its private tinsmith-* folder only to write a file into it and removed it at exit
# when empty, so an empty one left behind is a fault. What the diagnostics tests wrote is then
# removed with the suite's folder, so that no tinsmith-* folder outlives the suite.
if(NOT DEFINED DIR)
  message(FATAL_ERROR "DIR not given")
endif()
file(GLOB _folders LIST_DIRECTORIES true "${DIR}/tinsmith-*")
set(_empty "")
foreach(_f IN LISTS _folders)
  if(IS_DIRECTORY ${_f})
    file(GLOB _inside "${_f}/*")
    if(NOT _inside)
      list(APPEND _empty ${_f})
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${DIR})
list(LENGTH _empty _n)
if(_n GREATER 0)
  message(FATAL_ERROR "${_n} empty temporary folders left behind, e.g. ${_empty}")
endif()
list(LENGTH _folders _all)
message(STATUS "${_all} temporary folders held debug files; none left")

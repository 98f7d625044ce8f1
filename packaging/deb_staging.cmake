# Run by cpack on the Debian package's files once they are installed into
# its staging folder, before it archives them (CPACK_PRE_BUILD_SCRIPTS, set
# in packaging/debian.cmake), as Debian's own package tools treat them:
# - each program in usr/bin is stripped as dh_strip strips an executable:
#   all symbols and debug information, and the .comment and .note sections
#   (the compiler's and tools' names and versions);
# - every file and folder's time is SOURCE_DATE_EPOCH (set by
#   packaging/cpack_project.cmake), so that the times in the package depend
#   neither on when it was built nor on when the source was checked out
#   (cpack stamps the archives' members with it too);
# - permissions are the usual ones whatever the umask: 0755 for folders and
#   programs, 0644 for every other file.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set")
endif()
# The folder the package's files were installed into (…/usr is beneath it).
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT IS_DIRECTORY "${stage}/usr/bin")
    message(FATAL_ERROR "No usr/bin in the package's staging folder ${stage}")
endif()

file(GLOB programs LIST_DIRECTORIES false "${stage}/usr/bin/*")
foreach(program IN LISTS programs)
    file(READ "${program}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND "${CPACK_TESSALINE_STRIP}" --remove-section=.comment
            --remove-section=.note "${program}" RESULT_VARIABLE failed ERROR_VARIABLE errors)
        if(failed)
            message(FATAL_ERROR "Stripping ${program} failed: ${errors}")
        endif()
    endif()
endforeach()

execute_process(COMMAND chmod -R u=rwX,go=rX "${stage}" RESULT_VARIABLE failed)
if(NOT failed)
    execute_process(COMMAND chmod 0755 ${programs} RESULT_VARIABLE failed)
endif()
if(NOT failed)
    execute_process(COMMAND find "${stage}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
        RESULT_VARIABLE failed)
endif()
if(failed)
    message(FATAL_ERROR "Setting the permissions and times in ${stage} failed")
endif()

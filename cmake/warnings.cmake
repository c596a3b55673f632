# One place for the warning set of every target of this project.
set(EON_WARNINGS -Wall -Wextra -Wshadow -Wundef -Wformat=2)
# Every preset turns EON_WERROR on, so a warning fails the build and CI; a plain
# configure leaves it off, where a newer compiler may bring warnings of its own.
option(EON_WERROR "Treat warnings as errors" OFF)
if(EON_WERROR)
    list(APPEND EON_WARNINGS -Werror)
endif()

function(eon_target_warnings target)
    target_compile_options(${target} PRIVATE ${EON_WARNINGS})
endfunction()

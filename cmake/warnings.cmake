# One place for the warning set of every target of this project.
set(EON_WARNINGS -Wall -Wextra -Wshadow -Wundef -Wformat=2)
option(EON_WERROR "Treat warnings as errors" OFF)
if(EON_WERROR)
    list(APPEND EON_WARNINGS -Werror)
endif()

function(eon_target_warnings target)
    target_compile_options(${target} PRIVATE ${EON_WARNINGS})
endfunction()

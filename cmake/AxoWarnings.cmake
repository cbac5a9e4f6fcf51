# Warnings are errors in every configuration.
function(axo_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unknown-pragmas)
endfunction()

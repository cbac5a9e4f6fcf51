# Warnings, as errors when AXO_WERROR is on (the default when AxoData is the
# top-level project, so in every configuration of its own).
function(axo_warnings target)
    set(options -Wall -Wextra)
    if(AXO_WERROR)
        list(APPEND options -Werror)
    endif()
    target_compile_options(${target} PRIVATE ${options} -Wno-unknown-pragmas)
endfunction()

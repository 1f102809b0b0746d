# Compiles a file's bytes into a target as `const unsigned char NAME[]` with
# `NAME_end` after its last byte, through the assembler's .incbin: nothing is
# read from disk at run time.
function(embed_file target name path)
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embed_${name}.S")
  file(WRITE "${asm}.in" "\t.section .rodata\n\t.global ${name}\n\t.global ${name}_end\n\t.balign 16\n${name}:\n\t.incbin \"${path}\"\n${name}_end:\n\t.byte 0\n\t.section .note.GNU-stack,\"\",@progbits\n")
  configure_file("${asm}.in" "${asm}" COPYONLY)
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${path}")
  target_sources(${target} PRIVATE "${asm}")
endfunction()

# The simulated test set's RPC servers: their stubs made by rpcgen from the
# protocol descriptions in src/sim (*.x), as C, into generated/rpc.
find_program(RPCGEN rpcgen REQUIRED)
set(VX_RPC_DIR ${CMAKE_BINARY_DIR}/generated/rpc)
file(MAKE_DIRECTORY ${VX_RPC_DIR})
set(VX_RPC_SOURCES)
foreach(name vxi11_core loopback_portmapper)
  set(x ${CMAKE_SOURCE_DIR}/src/sim/${name}.x)
  # rpcgen writes #include "<name>.h" beside the file it is given.
  add_custom_command(
    OUTPUT ${VX_RPC_DIR}/${name}.h ${VX_RPC_DIR}/${name}_xdr.c ${VX_RPC_DIR}/${name}_svc.c
    COMMAND ${CMAKE_COMMAND} -E copy ${x} ${VX_RPC_DIR}/${name}.x
    COMMAND ${RPCGEN} -M -h -o ${name}.h ${name}.x
    COMMAND ${RPCGEN} -M -c -o ${name}_xdr.c ${name}.x
    COMMAND ${RPCGEN} -M -m -o ${name}_svc.c ${name}.x
    WORKING_DIRECTORY ${VX_RPC_DIR}
    DEPENDS ${x}
    COMMENT "rpcgen ${name}.x")
  list(APPEND VX_RPC_SOURCES ${VX_RPC_DIR}/${name}_xdr.c ${VX_RPC_DIR}/${name}_svc.c)
endforeach()
# Generated code: its warnings are rpcgen's, not ours.
set_source_files_properties(${VX_RPC_SOURCES} PROPERTIES COMPILE_OPTIONS "-w")

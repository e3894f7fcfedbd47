# Unity builds for the programs beside the layers (the tests) and the layers themselves.
#
# A build from nothing on a small machine (CI) spends much of its time reading the same
# standard, JSON and test framework headers again in every file; compiled a handful of
# files at a time, each batch reads them once. A compiler cache keeps files, not batches,
# and on a machine that builds again and again it saves far more: with one in use (the
# same test as for the precompiled headers) every file is compiled on its own as before.
# Files keep their private helpers in namespaces of their own, so that a batch never sees
# two helpers of one name.
option(TRUCKLOAD_UNITY "Compile the tests and the layers a few files at a time (off under a compiler cache)"
  ${truckload_pch_default})

# truckload_unity(<target> <batch size>)
function(truckload_unity target batch)
  if(NOT TRUCKLOAD_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
endfunction()

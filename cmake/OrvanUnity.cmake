# Unity build (ORVAN_UNITY, on in CI): every target of two sources or more
# compiles them in batches of 8, so the Qt and GoogleTest headers are parsed
# once a batch instead of once a source. Sources whose file-local helpers clash
# with a neighbour's carry SKIP_UNITY_BUILD_INCLUSION in their folder.
# GCC takes the anonymous namespaces of a batch's sources for ones in headers
# (-Wsubobject-linkage); batched targets go without that warning, the
# one-source targets (most tests, which include the libraries' headers) keep it.
option(ORVAN_UNITY "Compile each target's sources in batches (unity build)" OFF)

# Every target defined under dir, recursively.
function(orvan_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    orvan_targets_under(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(orvan_unity_all)
  if(NOT ORVAN_UNITY)
    return()
  endif()
  orvan_targets_under(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources n)
    if(n GREATER 1)
      set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
      target_compile_options(${t} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
    endif()
  endforeach()
endfunction()

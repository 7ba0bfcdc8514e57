# The tools that make a rebuild quick; the build works without them.

# ccache, so that a fresh clone elsewhere (CI's) reuses what the working tree
# already compiled: paths under the source folder are hashed relative to it,
# the working folder is left out of the hash, and the cache is large enough
# for the normal, sanitizer and fuzz builds.
option(MV_COMPILER_CACHE "Compile through ccache when it is installed" ON)
find_program(MV_CCACHE ccache)
if(MV_COMPILER_CACHE AND MV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(launcher /usr/bin/env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=true
      CCACHE_MAXSIZE=10G
      CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,time_macros
      ${MV_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# mold links the many test programs, each with its debug information, several
# times faster than the default linker.
option(MV_FAST_LINKER "Link with mold when it is installed" ON)
find_program(MV_MOLD mold)
if(MV_FAST_LINKER AND MV_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Debug information compressed in objects, archives and programs: a whole build
# with its tests takes about half the disk, which a crowded build machine may
# not have to spare.
option(MV_COMPRESS_DEBUG_INFO "Compress the debug information" ON)
if(MV_COMPRESS_DEBUG_INFO)
  include(CheckCXXCompilerFlag)
  include(CheckLinkerFlag)
  check_cxx_compiler_flag(-gz MV_HAVE_GZ)
  check_linker_flag(CXX -Wl,--compress-debug-sections=zlib MV_HAVE_COMPRESSED_LINK)
  if(MV_HAVE_GZ AND MV_HAVE_COMPRESSED_LINK)
    add_compile_options(-gz)
    add_link_options(-Wl,--compress-debug-sections=zlib)
  endif()
endif()

/* Linked into the testbed's stand-ins in a coverage build, with
   -Wl,--wrap=__gcov_init. The stand-ins share the support library with the
   programs, and that library is compiled for coverage; but a stand-in is no
   test, and a line of src/ that only a stand-in reaches is reached by no
   test. The constructors of the library's objects register them with gcov
   through __gcov_init: here they register nothing, and a stand-in's run
   writes no counts. */
struct gcov_info;

void __wrap___gcov_init(struct gcov_info* info);

void __wrap___gcov_init(struct gcov_info* info) {
  (void)info;
}

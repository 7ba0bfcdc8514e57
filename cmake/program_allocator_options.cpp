// Read by jemalloc when the program starts. The engine runs each translation
// on a thread of its own, so a per-thread cache never warms up: it is filled,
// then flushed and its pages handed back to the system when the thread ends,
// which costs more than it saves (about half of the time on short sentences).
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "tcache:false";
}

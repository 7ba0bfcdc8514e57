// Read by jemalloc when the program starts. A translation's chart and parse
// buffers are given back and asked for again sentence after sentence; handed
// to the system after the default ten seconds, many of their pages went back
// and were faulted in afresh on the next pages or mails (about a sixth of the
// page faults and most madvise calls of a page through the proxy). Kept a
// minute, an idle program still returns them.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "dirty_decay_ms:60000,muzzy_decay_ms:60000";
}

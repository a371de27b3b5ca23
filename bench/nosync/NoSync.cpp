// Preloaded into a command to time it without durability: fsync and
// fdatasync return at once, having synced nothing.

extern "C" {

int fsync(int) { return 0; }
int fdatasync(int) { return 0; }

}  // extern "C"

// Zeroed data that runs past the end of the module data states keep.
extern "C" {
unsigned int table[0x500000];
__attribute__((export_name("qel_run"))) void qel_run(unsigned int i, unsigned int) {
  table[i] = table[0];
}
}

// Initialised data larger than the module's data area allows.
extern "C" {
unsigned int table[1200] = {1};
__attribute__((export_name("qel_run"))) void qel_run(unsigned int, unsigned int) {
  table[5] = table[0];
}
}

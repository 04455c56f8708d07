// A little initialised data.
extern "C" {
unsigned int table[4] = {1, 2, 3, 4};
__attribute__((export_name("qel_run"))) void qel_run(unsigned int i, unsigned int) {
  table[i & 3] = table[0];
}
}

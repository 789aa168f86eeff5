/* Calls into the C++ probe archive; linking this with the C driver and -lm
 * alone must fail. */
int qor_probe_entry(void);

int main(void) { return qor_probe_entry() == 5 ? 0 : 1; }

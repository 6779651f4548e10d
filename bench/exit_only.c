/* The floor of a run: a static program with no C library at all, whose entry
 * point only makes the exit system call (x86-64 Linux). */
void _start(void) {
  __asm__ volatile("mov $60, %eax\n\txor %edi, %edi\n\tsyscall");
  __builtin_unreachable();
}

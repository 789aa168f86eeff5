/* A qemu TCG plugin that counts the guest instructions executed, per
 * translated block: each block's instruction count times the number of times
 * it ran. At exit it writes one line per block,
 *
 *   <start address, hex> <instructions> <executions>
 *
 * (a block translated more than once appears once per translation) and a
 * last line "total <instructions executed>", to the file named by the
 * argument out=<path>, or to standard error without one.
 *
 *   qemu-arm -plugin libqor_insn_count.so,out=counts.txt program ...
 *
 * Debian's qemu-user loads plugins but ships no plugin header, so the few
 * calls used are declared here, as the plugin API of version 1 (qemu 7.x)
 * defines them. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <pthread.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
typedef struct qemu_info_t qemu_info_t; /* not read */
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb* tb, enum qemu_plugin_op op,
                                              void* ptr, uint64_t imm);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb,
                                    void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb* tb);

#define EXPORT __attribute__((visibility("default")))

EXPORT int qemu_plugin_version = 1;
EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc,
                               char** argv);

struct Block {
  uint64_t executions; /* first: the inline add writes here */
  uint64_t vaddr;
  uint64_t insns;
  struct Block* next;
};

static struct Block* blocks;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
/* qemu keeps the plugin arguments until the plugin is uninstalled. */
static const char* outPath;

static void OnTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  struct Block* b = calloc(1, sizeof(*b));
  if (b == NULL) abort();
  b->vaddr = qemu_plugin_tb_vaddr(tb);
  b->insns = qemu_plugin_tb_n_insns(tb);
  pthread_mutex_lock(&lock);
  b->next = blocks;
  blocks = b;
  pthread_mutex_unlock(&lock);
  qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &b->executions, 1);
}

static void OnExit(qemu_plugin_id_t id, void* userdata) {
  (void)id;
  (void)userdata;
  FILE* out = outPath != NULL ? fopen(outPath, "w") : stderr;
  if (out == NULL) {
    fprintf(stderr, "insn_count: cannot write %s\n", outPath);
    return;
  }
  uint64_t total = 0;
  for (const struct Block* b = blocks; b != NULL; b = b->next) {
    if (b->executions == 0) continue;
    fprintf(out, "%llx %llu %llu\n", (unsigned long long)b->vaddr, (unsigned long long)b->insns,
            (unsigned long long)b->executions);
    total += b->insns * b->executions;
  }
  fprintf(out, "total %llu\n", (unsigned long long)total);
  if (out != stderr) fclose(out);
}

int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv) {
  (void)info;
  for (int i = 0; i < argc; ++i) {
    if (strncmp(argv[i], "out=", 4) == 0) {
      outPath = argv[i] + 4;
    } else {
      fprintf(stderr, "insn_count: unknown argument %s\n", argv[i]);
      return -1;
    }
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslate);
  qemu_plugin_register_atexit_cb(id, OnExit, NULL);
  return 0;
}

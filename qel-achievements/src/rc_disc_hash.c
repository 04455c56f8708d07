// The C glue through which rcheevos's PlayStation hash reads a disc's sectors from our source.
#include "rc_disc_hash.h"

#include <pthread.h>
#include <rcheevos/rc_consoles.h>
#include <rcheevos/rc_hash.h>
#include <stdio.h>
#include <string.h>

/* One hash run: the disc and its reader, and rcheevos's last message. */
struct qel_disc_record {
  void* source;
  qel_sector_reader reader;
  char error[QEL_HASH_ERROR_SIZE];
};

/* rcheevos 10.6 keeps its reader and error callbacks for the whole process and hands the
 * open-track callback no user data, so one run at a time installs them, its record in this
 * slot. */
static pthread_mutex_t run_lock = PTHREAD_MUTEX_INITIALIZER;
static struct qel_disc_record* running;

/* The disc is one track, whichever way rcheevos names it; the record is its handle. */
static void* qel_open_track(const char* path, uint32_t track) {
  (void)path;
  if (track == 1 || track == RC_HASH_CDTRACK_FIRST_DATA) return running;
  return NULL;
}

static size_t qel_read_track_sector(void* track, uint32_t sector, void* buffer, size_t count) {
  struct qel_disc_record* record = track;
  if (record == NULL || record->reader == NULL) return 0;
  return record->reader(record->source, sector, buffer, count);
}

/* The track starts at the image's first sector, so rcheevos's sectors are the image's LBAs. */
static uint32_t qel_first_track_sector(void* track) {
  (void)track;
  return 0;
}

static void qel_close_track(void* track) { (void)track; }

void qel_hash_error(const char* message) {
  if (running == NULL) return;
  snprintf(running->error, sizeof running->error, "%s", message != NULL ? message : "");
}

/* Static, since rcheevos may keep the address. */
static struct rc_hash_cdreader qel_cdreader = {qel_open_track, qel_read_track_sector,
                                               qel_close_track, qel_first_track_sector};

int qel_rc_disc_hash(char hash[QEL_HASH_TEXT_SIZE], void* source, qel_sector_reader reader,
                     char error[QEL_HASH_ERROR_SIZE]) {
  struct qel_disc_record record = {source, reader, {0}};
  int result;
  pthread_mutex_lock(&run_lock);
  running = &record;
  rc_hash_init_error_message_callback(qel_hash_error);
  rc_hash_init_custom_cdreader(&qel_cdreader);
  /* "disc" names no file: the PlayStation method opens its track 1 through our reader. */
  result = rc_hash_generate_from_file(hash, RC_CONSOLE_PLAYSTATION, "disc");
  rc_hash_init_error_message_callback(NULL);
  running = NULL;
  pthread_mutex_unlock(&run_lock);
  memcpy(error, record.error, sizeof record.error);
  return result;
}

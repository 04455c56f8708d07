// The C glue's door: the disc hash over a sector reader, and the hash's last error.
#ifndef QEL_ACHIEVEMENTS_RC_DISC_HASH_H
#define QEL_ACHIEVEMENTS_RC_DISC_HASH_H

/* The glue beside rcheevos through which its PlayStation hash reads our disc. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QEL_HASH_TEXT_SIZE 33
#define QEL_HASH_ERROR_SIZE 160

/* Delivers up to count bytes of the sector's user data; the number delivered, 0 on failure. */
typedef size_t (*qel_sector_reader)(void* source, uint32_t lba, void* buffer, size_t count);

/* Hashes the disc that reader serves from source. Non-zero when hash holds the 32 characters;
 * error always receives rcheevos's last message of the run (empty without one). */
int qel_rc_disc_hash(char hash[QEL_HASH_TEXT_SIZE], void* source, qel_sector_reader reader,
                     char error[QEL_HASH_ERROR_SIZE]);

/* rcheevos's error callback: keeps the message, cut to fit, for the run under way. */
void qel_hash_error(const char* message);

#ifdef __cplusplus
}
#endif

#endif

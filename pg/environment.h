#pragma once
// libpq fills every keyword left out from a PG* environment variable, reads
// the service file that PGSERVICE names, and puts PGOPTIONS, PGDATESTYLE,
// PGTZ and PGGEQO into the start-up message, where no keyword overrides them.
// The client takes nothing from its environment: main() drops them all once,
// before any thread exists (changing the environment while another thread
// may read it is undefined; the host-name look-up runs on a thread of its
// own), and every connection still gives each keyword that matters itself.

namespace pg {

void dropLibpqEnvironment();

}  // namespace pg

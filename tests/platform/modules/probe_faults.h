/* The named faults of the probe libraries (probe.c), each followed by the
 * library's tag: PROBE_FAULT_EVENTS "1" records its DllMain calls,
 * PROBE_FAULT_REFUSE "1" makes it refuse the attach. */
#ifndef MELV_PROBE_FAULTS_H
#define MELV_PROBE_FAULTS_H

#define PROBE_FAULT_EVENTS "probe.events."
#define PROBE_FAULT_REFUSE "probe.refuse."

#endif

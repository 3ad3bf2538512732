/* The named faults through which tests choose the stand-ins' answers (on
 * top of the layer's PLAT_FAULT_COMPANION_FAILING). */
#ifndef MELV_STANDIN_FAULTS_H
#define MELV_STANDIN_FAULTS_H

/* NVPNInf.dll: the flags its capability and value exports answer. */
#define STANDIN_FAULT_NVPNINF_CAPABILITY "nvpninf.capability"
#define STANDIN_FAULT_NVPNINF_VALUE "nvpninf.value"

#endif

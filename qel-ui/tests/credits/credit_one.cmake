# One record through the credit step, as a configure would run it.
include(${CREDIT_MODULE})
qel_translation_credit(${RECORD} ${OUT})

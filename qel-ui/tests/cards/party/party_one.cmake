# One run of the party members' build step: -DNAMES=file -DOUT=header -DPARTY_MODULE=module.
include(${PARTY_MODULE})
qel_party_members(${NAMES} ${OUT})

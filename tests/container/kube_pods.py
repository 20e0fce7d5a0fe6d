#!/usr/bin/env python3
"""The pods of the Kubernetes manifest, as podman 4.3's `kube play` can run them.

`kube play` runs Pods and Deployments only, and knows no Secret volumes: each StatefulSet of the
manifest becomes the Pod its template describes (named after the StatefulSet), its Secret volume a
folder of the host that holds that Secret's files, its volume claim an emptyDir, and its image the
one given. The pods share the test's network (podman's --network host: they reach localnet on the
loopback), so each pod's metrics port is moved up by its place in the manifest, as separate pod
networks would keep them apart. Everything else of the pod (user, probes, resources, mounts,
arguments) is kept as the manifest has it.

usage: kube_pods.py MANIFEST IMAGE SECRETS_DIR > pods.yaml   (SECRETS_DIR/<secretName>/{session,passphrase})
"""
import sys

import yaml


def main() -> int:
    manifest, image, secrets = sys.argv[1:4]
    pods = []
    with open(manifest, encoding="utf-8") as f:
        for doc in yaml.safe_load_all(f):
            if not doc or doc.get("kind") != "StatefulSet":
                continue
            template = doc["spec"]["template"]
            spec = dict(template["spec"])
            spec["restartPolicy"] = "Never"
            for container in spec["containers"]:
                container["image"] = image
                args = container.get("args", [])
                if "--metrics-port" in args:
                    at = args.index("--metrics-port") + 1
                    args[at] = str(int(args[at]) + len(pods))
            volumes = []
            for volume in spec.get("volumes", []):
                if "secret" in volume:
                    volumes.append({"name": volume["name"],
                                    "hostPath": {"path": f"{secrets}/{volume['secret']['secretName']}", "type": "Directory"}})
                else:
                    volumes.append(volume)
            for claim in doc["spec"].get("volumeClaimTemplates", []):
                volumes.append({"name": claim["metadata"]["name"], "emptyDir": {}})
            spec["volumes"] = volumes
            pods.append({"apiVersion": "v1", "kind": "Pod",
                         "metadata": {"name": doc["metadata"]["name"], "labels": template["metadata"].get("labels", {})},
                         "spec": spec})
    if not pods:
        print("kube_pods.py: no StatefulSet in the manifest", file=sys.stderr)
        return 1
    yaml.safe_dump_all(pods, sys.stdout, sort_keys=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
